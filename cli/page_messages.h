// voralic as the face of a page's work: the dialogs it gives the work, and the outcome it makes
// of the messages the work showed and the result it returned.
#pragma once

#include "admin/texts/action_result.h"
#include "cli/commands.h"

#include <vector>

// The messages the work shows, kept in order; no question is asked and no chooser opens.
struct CliDialogs {
    std::vector<PageMessage> shown;
    PageDialogs dialogs(AuditFace face);
};

// The exit codes of a change that was refused and of one that failed.
struct ResultExitCodes {
    int refused;
    int failed;
};

// The outcome of a change: every message in order (in the JSON too, with the result). A change
// that was not done ends with the message that reported it on standard error, and the exit
// code its result gives.
void conclude_change(CommandOutcome& out, const std::vector<PageMessage>& shown,
                     const ActionResult& result, ResultExitCodes codes);

// A message as voralic writes it on standard output: its title, then its lines.
void append_message(std::vector<std::string>& lines, const PageMessage& message);
