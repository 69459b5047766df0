// The exporter from the build, as a child process of the test.
#pragma once

#include "child_process.h"

#include <string>
#include <vector>

// The exporter listening on a port of the system's choice.
struct ExporterProcess {
    ChildProcess child;
    int port = 0;
    // false when it did not start listening in time.
    bool start(const std::vector<std::string>& flags, const std::string& dir);
    std::string url() const;
};
