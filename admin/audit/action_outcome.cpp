/*
 * Turns an ended change into its audit record and ignores whether the write succeeded.
 */
#include "admin/audit/action_outcome.h"

#include "admin/audit/audit_write.h"

void audit_outcome(AuditAction action, const std::string& target, const ActionOutcome& outcome,
                   AuditFace face) {
    audit_write({action, target, outcome.result, outcome.code, face, outcome.title});
}
