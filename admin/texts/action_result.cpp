/*
 * Tells a refusal of rights from other failures by the platform's error code, and turns a finished
 * change's result into its audit record, adding the face from the dialogs.
 */
#include "admin/texts/action_result.h"

#include "admin/audit/audit_write.h"

#include <cerrno>

bool LastErrorIsRefusal(int code) {
#ifdef _WIN32
    const int kAccessDenied = 5; // ERROR_ACCESS_DENIED
    return code == kAccessDenied;
#else
    return code == EACCES || code == EPERM;
#endif
}

void AuditEnded(AuditAction action, const std::string& target, const ActionResult& result,
                const PageDialogs& dialogs) {
    // The journal's absence never fails the change it records.
    audit_write({action, target, result.result, result.code, dialogs.face, result.title});
}
