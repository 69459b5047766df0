// The event log's side: one event of our source, its type by the result, its id by the kind of
// action, the record's fields as its insertion strings in the order of kAuditEventFields.
#include "admin/audit/audit_write.h"

#include "admin/audit/audit_ids.h"
#include "admin/audit/event_fields.h"
#include "platform/win32/event_log.h"

namespace {

EventType event_type(AuditResult result) {
    switch (result) {
    case AuditResult::Done:
        return EventType::Information;
    case AuditResult::Refused:
        return EventType::Warning;
    default:
        return EventType::Error;
    }
}

} // namespace

bool audit_write(const AuditRecord& record) {
    const AuditRecord r = audit_cleaned(record);
    return platform_report_event(kAuditEventSource, event_type(r.result), audit_event_id(r.action),
                                 event_strings(r));
}
