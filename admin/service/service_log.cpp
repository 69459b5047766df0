#include "admin/service/service_log.h"

#include "platform/path.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr int kLineRoom = 1024;

} // namespace

std::string ServiceLogPath(const std::string& binaryPath) {
    return platform_directory_of(binaryPath) + "ravodu.log";
}

uintmax_t LogFileSize(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<uintmax_t>(st.st_size);
}

std::vector<std::string> ReadLogLines(const std::string& path, uintmax_t position, int maxLines) {
    std::vector<std::string> lines;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file || fseeko(file.get(), static_cast<off_t>(position), SEEK_SET) != 0)
        return lines;
    char buf[kLineRoom];
    while (static_cast<int>(lines.size()) < maxLines && std::fgets(buf, sizeof buf, file.get())) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}
