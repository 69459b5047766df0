/*
 * Starts the exporter on port 0, so the system picks a free one, and reads the real port back from
 * the log. url() is usable only after start() has returned true.
 */
#include "exporter_process.h"

bool ExporterProcess::start(const std::vector<std::string>& flags, const std::string& dir) {
    std::vector<std::string> argv = {VORA_EXPORTER_EXE, "--web.listen-address=127.0.0.1:0"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    if (!child.start(argv, dir, dir + "/exporter.log"))
        return false;
    auto m = child.wait_for_log(std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"),
                                std::chrono::seconds(20));
    if (!m)
        return false;
    // Group 0 is the whole match.
    port = std::stoi((*m)[1]);
    return true;
}

std::string ExporterProcess::url() const {
    return "http://127.0.0.1:" + std::to_string(port);
}
