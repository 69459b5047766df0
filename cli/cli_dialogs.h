// What a command gives the page's work in place of the window: the messages it shows, kept in
// order; its questions through confirm.h; its choosers answered from the command's arguments;
// the face from --face.
#pragma once

#include "admin/audit/action_outcome.h"
#include "cli/commands.h"
#include "cli/confirm.h"

#include <optional>
#include <string>
#include <vector>

struct CliDialogs {
    std::vector<PageMessage> messages;
    ConfirmState confirm;
    // What the file and the directory chooser answer, once each; afterwards they are cancelled,
    // as the administrator would at a second prompt.
    std::optional<std::string> file;
    std::optional<std::string> directory;
};

PageDialogs cli_page_dialogs(const CliOptions& options, CliDialogs& state);

// Ends the command for an outcome that is not done: with --yes's message when the question was
// not asked (kExitNotConfirmed), else with the last message titled as the outcome says.
// False when no message carries the title, and nothing is set.
bool fail_from_messages(CommandOutcome& out, const CliDialogs& state, const ActionOutcome& outcome,
                        int exit_code);

// The messages as JSON, each {"title", "lines"}, and as the lines of the command's output.
nlohmann::ordered_json messages_json(const std::vector<PageMessage>& messages);
std::vector<std::string> message_lines(const std::vector<PageMessage>& messages);

// The outcome as JSON: {"result", "code", "title"}.
nlohmann::ordered_json outcome_json(const ActionOutcome& outcome);

// The exit codes of a change that was refused and of one that failed.
struct ResultExitCodes {
    int refused;
    int failed;
};

// The outcome of a change: every message in order (in the JSON too, with the result). A change
// that was not done ends with the message that reported it on standard error, and the exit
// code its result gives.
void conclude_change(CommandOutcome& out, const std::vector<PageMessage>& shown,
                     const ActionOutcome& result, ResultExitCodes codes);
