// A program the test starts (the exporter, Prometheus), with its standard error in a file; it
// is stopped by SIGTERM, then SIGKILL, whatever way the test ends.
#pragma once

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildProcess {
    pid_t pid = -1;
    std::string log_path; // standard output and error

    // Starts `argv` in `dir`; false when it cannot be started.
    bool start(const std::vector<std::string>& argv, const std::string& dir,
               const std::string& log);
    // The groups of the first match of `pattern` in the log within `limit` (the whole match
    // first), or nothing (also when the program ended).
    std::optional<std::vector<std::string>> wait_for_log(const std::regex& pattern,
                                                         std::chrono::milliseconds limit);
    bool running();
    // The exit status (128 + signal), or -1 when it had to be killed.
    int stop();
    ~ChildProcess();
    std::string log() const;
};

// The exporter from the build, listening on a port of the system's choice.
struct ExporterProcess {
    ChildProcess child;
    int port = 0;
    // false when it did not start listening in time.
    bool start(const std::vector<std::string>& flags, const std::string& dir);
    std::string url() const;
};
