/*
 * Converts a record to seven strings and back; the positions are the format, so both functions
 * must keep the same order.
 */
#include "admin/audit/event_fields.h"

#include <charconv>

std::vector<std::string> event_strings(const AuditRecord& r) {
    return {audit_message(r),
            audit_action_name(r.action),
            r.target,
            audit_result_name(r.result),
            std::to_string(r.result_code),
            audit_face_name(r.face),
            r.detail};
}

std::optional<AuditRecord> event_record(AuditAction action, const std::vector<std::string>& s) {
    // The action is known from the event id, and the name in s[1] must agree with it, or the event
    // is refused.
    if (s.size() != 7 || s[1] != audit_action_name(action) || !audit_result_named(s[3]) ||
        !audit_face_named(s[5]))
        return std::nullopt;
    AuditRecord r;
    r.action = action;
    r.target = s[2];
    r.result = *audit_result_named(s[3]);
    std::from_chars(s[4].data(), s[4].data() + s[4].size(), r.result_code);
    r.face = *audit_face_named(s[5]);
    r.detail = s[6];
    return audit_cleaned(r);
}
