#include "cli/confirm.h"

#include "platform/text.h"

#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool yes_answer(std::string answer) {
    answer = trimmed(answer);
    for (char& c : answer)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return answer == "y" || answer == "yes";
}

// The question on standard error, the answer a line from standard input; no answer is no.
bool ask(const PageMessage& question) {
    std::cerr << question.title << '\n';
    for (const std::string& line : question.lines)
        std::cerr << line << '\n';
    std::cerr << "Answer yes or no [y/N]: " << std::flush;
    // A terminal that ended a standard input the command read (license import -) still
    // answers.
    std::cin.clear();
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        std::cerr << '\n';
        return false;
    }
    return yes_answer(answer);
}

} // namespace

bool question_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    // In the background a read from the terminal would stop voralic, not answer it.
    return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
#endif
}

std::function<bool(const PageMessage&)> cli_question(const CliOptions& options,
                                                     ConfirmState& state) {
    return [&options, &state](const PageMessage& question) {
        if (options.yes)
            return true;
        // The web console has no terminal of its own, whatever voralic's standard input is.
        if (options.face == AuditFace::Web || !question_terminal()) {
            state.unasked = question;
            return false;
        }
        return ask(question);
    };
}

ServerMessage needs_yes_message(const PageMessage& question) {
    ServerMessage m{question.title, question.lines};
    m.lines.push_back("Not confirmed: there is no terminal to ask on.");
    m.lines.push_back("Run the command again with --yes to confirm.");
    return m;
}
