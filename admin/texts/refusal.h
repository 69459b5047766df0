// Telling a refusal from a failure: what an administrator's change that did not come about
// records (ActionOutcome, admin/audit/action_outcome.h) and how voralic ends.
#pragma once

// Whether an operation's last error (platform_last_error) is a refusal of rights rather than a
// failure: the administrator's authorization was refused or dismissed, or the service manager
// or the helper denied the change.
bool LastErrorIsRefusal(int code);
