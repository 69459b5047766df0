// How an administrator's change ended, as the core function that made it returns it: done,
// refused or failed, the operation's own result code and the title of the message that ended
// it. The faces decide from it (voralic its exit code); the core writes the audit record of
// the change from it.
#pragma once

#include "admin/audit/audit_record.h"

#include <string>

struct ActionOutcome {
    AuditResult result = AuditResult::Done;
    int code = 0;      // errno, a launch result, an end_job result; 0 when there is none
    std::string title; // the title of the message that ended it; empty when done
};

inline ActionOutcome action_done() {
    return {};
}
inline ActionOutcome action_refused(std::string title, int code = 0) {
    return {AuditResult::Refused, code, std::move(title)};
}
inline ActionOutcome action_failed(std::string title, int code = 0) {
    return {AuditResult::Failed, code, std::move(title)};
}

// Writes the audit record of a change that has ended.
void audit_outcome(AuditAction action, const std::string& target, const ActionOutcome& outcome,
                   AuditFace face);
