// A program the test starts and leaves running (a server, an exporter, Prometheus), with its
// standard output and error in a log file that the test waits on; it is stopped by SIGTERM,
// then ended with its process group, whatever way the test ends.
#pragma once

#include "platform/run_program.h"

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

struct ChildProcess {
    ProgramChild program;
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

// The exit status as a shell shows it: 128 + the signal that ended the program.
int ShellStatus(const ProgramResult& result);
