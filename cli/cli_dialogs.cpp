#include "cli/cli_dialogs.h"

namespace {

using Json = nlohmann::ordered_json;

// The answer once, then cancelled.
std::optional<std::string> take(std::optional<std::string>& answer) {
    return std::exchange(answer, std::nullopt);
}

} // namespace

PageDialogs cli_page_dialogs(const CliOptions& options, CliDialogs& state) {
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
