/*
 * Collects the messages a page's work shows and turns them, with the work's result, into a command
 * outcome. The dialogs store each message in shown as the work runs; conclude_change then puts all
 * of them in the JSON and splits them for the text output. When the change was not done, the
 * message that reported it becomes the failure and the rest remain ordinary lines.
 */
#include "cli/page_messages.h"

namespace {

using Json = nlohmann::ordered_json;

Json message_json(const PageMessage& m) {
    return {{"title", m.title}, {"lines", m.lines}};
}

// The message that reported the result: the last one with its title, else the last one.
size_t reporting_message(const std::vector<PageMessage>& shown, const std::string& title) {
    for (size_t i = shown.size(); i-- > 0;)
        if (shown[i].title == title)
            return i;
    // shown must not be empty here, or the subtraction wraps; conclude_change checks that first.
    return shown.size() - 1;
}

} // namespace

PageDialogs CliDialogs::dialogs(AuditFace face) {
    PageDialogs d;
    // The callback holds this, so the CliDialogs must outlive the dialogs it hands out.
    d.message = [this](const PageMessage& m) { shown.push_back(m); };
    // A command of its own asks nothing: what the window asks is its options.
    d.question = [](const PageMessage&) { return false; };
    d.face = face;
    return d;
}

void append_message(std::vector<std::string>& lines, const PageMessage& message) {
    lines.push_back(message.title);
    lines.insert(lines.end(), message.lines.begin(), message.lines.end());
}

void conclude_change(CommandOutcome& out, const std::vector<PageMessage>& shown,
                     const ActionResult& result, ResultExitCodes codes) {
    Json messages = Json::array();
    for (const PageMessage& m : shown)
        messages.push_back(message_json(m));
    out.data["messages"] = std::move(messages);
    out.data["result"] = {{"result", audit_result_name(result.result)},
                          {"code", result.code},
                          {"title", result.title}};
    const bool done = result.result == AuditResult::Done;
    // shown.size() stands for no failing message, since no index in the loop below equals it.
    const size_t failing =
        done || shown.empty() ? shown.size() : reporting_message(shown, result.title);
    for (size_t i = 0; i < shown.size(); ++i)
        if (i != failing)
            append_message(out.lines, shown[i]);
    if (done)
        return;
    const int code = result.result == AuditResult::Refused ? codes.refused : codes.failed;
    if (failing < shown.size())
        fail(out, {shown[failing].title, shown[failing].lines}, code);
    else
        fail(out, {result.title, {}}, code);
}
