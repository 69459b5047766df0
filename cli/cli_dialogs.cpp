/*
 * Stands in for a page's windows so that its work can run from the command line. The callbacks
 * from cli_page_dialogs record messages in a CliDialogs and take answers from it. Afterwards
 * fail_from_messages or conclude_change turns messages and outcome into a failure with its exit
 * code. The outcome's title links the two by picking the message that reports the failure.
 */
#include "cli/cli_dialogs.h"

namespace {

using Json = nlohmann::ordered_json;

// The answer once, then cancelled.
std::optional<std::string> take(std::optional<std::string>& answer) {
    // exchange empties the optional; merely moving from it would leave it holding a value.
    return std::exchange(answer, std::nullopt);
}

// The message that reported the result: the last one with its title, else the last one.
size_t reporting_message(const std::vector<PageMessage>& shown, const std::string& title) {
    // The index is unsigned, so it is tested before it is decremented. The list must not be empty,
    // or size() - 1 below wraps around.
    for (size_t i = shown.size(); i-- > 0;)
        if (shown[i].title == title)
            return i;
    return shown.size() - 1;
}

} // namespace

PageDialogs cli_page_dialogs(const CliOptions& options, CliDialogs& state) {
    // The callbacks refer to state, which must outlive the returned PageDialogs.
    PageDialogs d;
    d.message = [&state](const PageMessage& m) { state.messages.push_back(m); };
    d.question = cli_question(options, state.confirm);
    d.choose_file = [&state](const std::string&, const std::string&, const std::string&) {
        return take(state.file);
    };
    d.choose_directory = [&state](const std::string&, const std::string&) {
        return take(state.directory);
    };
    d.busy = [](bool) {};
    d.face = options.face;
    return d;
}

bool fail_from_messages(CommandOutcome& out, const CliDialogs& state, const ActionOutcome& outcome,
                        int exit_code) {
    // An unasked question outranks the messages, and exit_code is then not used.
    if (state.confirm.unasked) {
        fail(out, needs_yes_message(*state.confirm.unasked), kExitNotConfirmed);
        return true;
    }
    for (auto m = state.messages.rbegin(); m != state.messages.rend(); ++m) {
        if (m->title == outcome.title) {
            fail(out, ServerMessage{m->title, m->lines}, exit_code);
            return true;
        }
    }
    return false;
}

Json messages_json(const std::vector<PageMessage>& messages) {
    Json all = Json::array();
    for (const PageMessage& m : messages)
        all.push_back({{"title", m.title}, {"lines", m.lines}});
    return all;
}

std::vector<std::string> message_lines(const std::vector<PageMessage>& messages) {
    std::vector<std::string> lines;
    for (const PageMessage& m : messages) {
        lines.push_back(m.title);
        lines.insert(lines.end(), m.lines.begin(), m.lines.end());
    }
    return lines;
}

Json outcome_json(const ActionOutcome& outcome) {
    return {{"result", audit_result_name(outcome.result)},
            {"code", outcome.code},
            {"title", outcome.title}};
}

void conclude_change(CommandOutcome& out, const std::vector<PageMessage>& shown,
                     const ActionOutcome& result, ResultExitCodes codes) {
    out.data["messages"] = messages_json(shown);
    out.data["result"] = outcome_json(result);
    const bool done = result.result == AuditResult::Done;
    // shown.size() means that no message is held back. If a failed change showed A, B and C and
    // its title is B, index 1 goes to fail while 0 and 2 are printed.
    const size_t failing =
        done || shown.empty() ? shown.size() : reporting_message(shown, result.title);
    for (size_t i = 0; i < shown.size(); ++i)
        if (i != failing) {
            std::vector<std::string> lines = message_lines({shown[i]});
            out.lines.insert(out.lines.end(), lines.begin(), lines.end());
        }
    if (done)
        return;
    const int code = result.result == AuditResult::Refused ? codes.refused : codes.failed;
    if (failing < shown.size())
        fail(out, {shown[failing].title, shown[failing].lines}, code);
    else
        fail(out, {result.title, {}}, code);
}
