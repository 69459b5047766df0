// The stand-in's log, ravodu.log in its working directory: one line per start, stop and request.
#pragma once

#include <cstdio>
#include <string>

struct ServerLog {
    std::FILE* file = nullptr;
};

// False when the file cannot be opened for appending; the server then runs without a log.
bool log_open(ServerLog& log, const std::string& path);
// "2024-05-01 12:00:00 peer text"; written and flushed at once.
void log_line(ServerLog& log, const std::string& peer, const std::string& text);
void log_close(ServerLog& log);
