// What became of an administrator's change, as the work that made it knows it: done, refused or
// failed, the operation's own result code and the title of the message that said so. The faces
// may ignore it; voralic turns it into its exit code, and the audit record carries it.
#pragma once

#include "admin/audit/audit_record.h"
#include "admin/texts/page_dialogs.h"

#include <string>

struct ActionResult {
    AuditResult result = AuditResult::Done;
    int code = 0;      // the operation's own result code
    std::string title; // the title of the message that reported the result; empty for none
};

// Whether an operation's last error (platform_last_error) is a refusal of rights rather than a
// failure: the administrator's authorization was refused or dismissed, or the service manager
// or the helper denied the change.
bool LastErrorIsRefusal(int code);

// Writes the audit record of a change that has ended, with the face the dialogs come from.
void AuditEnded(AuditAction action, const std::string& target, const ActionResult& result,
                const PageDialogs& dialogs);
