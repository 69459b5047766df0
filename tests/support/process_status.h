// A figure of a running process from the kernel's /proc/PID/status, such as its resident memory
// (VmRSS) or the most it has held (VmHWM), for the tests and benchmarks that bound a program.
#pragma once

#include <fstream>
#include <string>
#include <sys/types.h>

// The field's value in kB, or -1 when the process or the field is not there.
inline long ProcessStatusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}
