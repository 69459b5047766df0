/*
 * Writes one command's outcome as plain lines or a JSON document on standard output and then any
 * failure on standard error, passing their texts through display_text first.
 */
#include "cli/output.h"

#include "client/display_text.h"

namespace {

// Every text of the document as it is shown: server texts need not be UTF-8.
void decode_strings(nlohmann::ordered_json& value) {
    if (value.is_string())
        value = display_text(value.get_ref<const std::string&>());
    else if (value.is_structured())
        for (auto& element : value)
            decode_strings(element);
}

} // namespace

void write_message(const ServerMessage& message, std::ostream& stream) {
    stream << display_text(message.title) << '\n';
    for (const std::string& line : message.lines)
        stream << display_text(line) << '\n';
}

void write_outcome(const CommandOutcome& out, bool json, std::ostream& stdout_stream,
                   std::ostream& stderr_stream) {
    if (json) {
        nlohmann::ordered_json doc = out.data;
        if (out.failure)
            doc["error"] = {{"title", out.failure->title}, {"lines", out.failure->lines}};
        doc["exit_code"] = out.exit_code;
        // Runs before dump, which throws on a string that is not valid UTF-8; doc is a copy, so
        // the outcome keeps its raw texts.
        decode_strings(doc);
        stdout_stream << doc.dump(2) << '\n';
    } else {
        for (const std::string& line : out.lines)
            stdout_stream << display_text(line) << '\n';
    }
    // Flushed first so the failure follows the output when both streams share a terminal.
    stdout_stream.flush();
    if (out.failure)
        write_message(*out.failure, stderr_stream);
}
