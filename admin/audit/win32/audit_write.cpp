// The event log's side: one event of our source, its type by the result, its id by the kind of
// action, the record's fields as its insertion strings in the order of kAuditEventFields.
#include "admin/audit/audit_write.h"

#include "admin/audit/audit_ids.h"
#include "admin/audit/event_fields.h"
#include "admin/audit/win32/event_user.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace {

WORD event_type(AuditResult result) {
    switch (result) {
    case AuditResult::Done:
        return EVENTLOG_INFORMATION_TYPE;
    case AuditResult::Refused:
        return EVENTLOG_WARNING_TYPE;
    default:
        return EVENTLOG_ERROR_TYPE;
    }
}

} // namespace

bool audit_write(const AuditRecord& record) {
    const AuditRecord r = audit_cleaned(record);
    HANDLE source = RegisterEventSourceW(nullptr, kAuditEventSource);
    if (!source)
        return false;
    std::vector<std::wstring> strings;
    for (const std::string& s : event_strings(r))
        strings.push_back(platform_wide(s));
    std::vector<LPCWSTR> pointers;
    for (const std::wstring& s : strings)
        pointers.push_back(s.c_str());
    std::vector<unsigned char> sid = process_user_sid();
    const BOOL ok = ReportEventW(source, event_type(r.result), 0, audit_event_id(r.action),
                                 sid.empty() ? nullptr : sid.data(),
                                 static_cast<WORD>(pointers.size()), 0, pointers.data(), nullptr);
    DeregisterEventSource(source);
    return ok != FALSE;
}
