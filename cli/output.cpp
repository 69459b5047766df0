#include "cli/output.h"

void write_message(const ServerMessage& message, std::ostream& stream) {
    stream << message.title << '\n';
    for (const std::string& line : message.lines)
        stream << line << '\n';
}

void write_outcome(const CommandOutcome& out, bool json, std::ostream& stdout_stream,
                   std::ostream& stderr_stream) {
    if (json) {
        nlohmann::ordered_json doc = out.data;
        if (out.failure)
            doc["error"] = {{"title", out.failure->title}, {"lines", out.failure->lines}};
        doc["exit_code"] = out.exit_code;
        // Servers may send bytes that are not UTF-8; they must not stop the document.
        stdout_stream << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                      << '\n';
    } else {
        for (const std::string& line : out.lines)
            stdout_stream << line << '\n';
    }
    stdout_stream.flush();
    if (out.failure)
        write_message(*out.failure, stderr_stream);
}
