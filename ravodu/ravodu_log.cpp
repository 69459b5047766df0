#include "ravodu/ravodu_log.h"

#include "ravodu/machine_facts.h"

#include <ctime>

bool log_open(ServerLog& log, const std::string& path) {
    log.file = std::fopen(path.c_str(), "a");
    return log.file != nullptr;
}

void log_line(ServerLog& log, const std::string& peer, const std::string& text) {
    if (!log.file)
        return;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm = machine_local_time(now);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string clean = text;
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?'; // peers' names must not forge or break log lines
    std::fprintf(log.file, "%s %s %s\n", stamp, peer.c_str(), clean.c_str());
    std::fflush(log.file);
}

void log_close(ServerLog& log) {
    if (log.file)
        std::fclose(log.file);
    log.file = nullptr;
}
