// The journal's side: one entry through sd_journal_sendv, its fields as the journal's native
// protocol carries them (a value with a line feed would travel length-prefixed, but ours
// never holds one: audit_cleaned made it a space).
#include "admin/audit/audit_write.h"

#include "admin/audit/audit_ids.h"

#include <string>
#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>
#include <vector>

namespace {

const char kJournalSocket[] = "/run/systemd/journal/socket";

int priority(AuditResult result) {
    switch (result) {
    case AuditResult::Done:
        return LOG_INFO;
    case AuditResult::Refused:
        return LOG_WARNING;
    default:
        return LOG_ERR;
    }
}

std::vector<std::string> journal_fields(const AuditRecord& r) {
    std::vector<std::string> fields = {
        "MESSAGE=" + audit_message(r),
        std::string("MESSAGE_ID=") + audit_message_id(r.action),
        "PRIORITY=" + std::to_string(priority(r.result)),
        std::string("SYSLOG_IDENTIFIER=") + kAuditIdentifier,
        std::string("VORA_ACTION=") + audit_action_name(r.action),
        "VORA_TARGET=" + r.target,
        std::string("VORA_RESULT=") + audit_result_name(r.result),
        "VORA_RESULT_CODE=" + std::to_string(r.result_code),
        std::string("VORA_FACE=") + audit_face_name(r.face),
    };
    if (!r.detail.empty())
        fields.push_back("VORA_DETAIL=" + r.detail);
    return fields;
}

} // namespace

bool audit_write(const AuditRecord& record) {
    // sd_journal_sendv reports success when the socket is missing: it leaves a journal that is
    // not running alone, as we do, but we say so.
    if (access(kJournalSocket, F_OK) != 0)
        return false;
    std::vector<std::string> fields = journal_fields(audit_cleaned(record));
    std::vector<iovec> parts;
    for (std::string& f : fields)
        parts.push_back({f.data(), f.size()});
    return sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) >= 0;
}
