// The pages' questions on the command line. --yes answers every question yes. Without it a
// question is asked on the terminal: standard input, when it is a terminal and voralic runs in
// its foreground; the answer is read from there. Without a terminal (a script, a pipe, the web
// console) the question is not asked: it is refused, and the command says to run it again with
// --yes.
#pragma once

#include "admin/servers/server_report.h"
#include "admin/texts/page_dialogs.h"
#include "cli/options.h"

#include <optional>

struct ConfirmState {
    // The question refused because there was no terminal to ask and no --yes.
    std::optional<PageMessage> unasked;
};

// The question function for a command's PageDialogs; it records in `state`.
std::function<bool(const PageMessage&)> cli_question(const CliOptions& options,
                                                     ConfirmState& state);

// The failure of a command whose question could not be asked: the question's title and lines,
// then that --yes confirms it.
ServerMessage needs_yes_message(const PageMessage& question);

// Whether a question can be asked: standard input is a terminal whose foreground voralic is.
bool question_terminal();
