#include "admin/service/service_log.h"

#include "platform/path.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// The log is read in pieces of at most this many characters less one, as a line buffer of
// this size takes them.
constexpr size_t kLineRoom = 1024;

// Up to maxLines lines of text: each piece ends after a line feed or at kLineRoom - 1
// characters, without its line feed and then without its carriage return.
std::vector<std::string> split_log_text(const std::string& text, size_t maxLines) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size() && lines.size() < maxLines) {
        const size_t feed = text.find('\n', at);
        const size_t end =
            std::min(feed == std::string::npos ? text.size() : feed + 1, at + kLineRoom - 1);
        std::string line = text.substr(at, end - at);
        at = end;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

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
    if (maxLines <= 0)
        return {};
    const size_t lines = static_cast<size_t>(maxLines);
    std::optional<std::string> text = read_file_part(path, position, lines * (kLineRoom - 1));
    return text ? split_log_text(*text, lines) : std::vector<std::string>{};
}

std::optional<std::vector<std::string>> LastLogLines(const std::string& path, int maxLines) {
    const uintmax_t size = LogFileSize(path);
    const uintmax_t start = size > kLogTailBytes ? size - kLogTailBytes : 0;
    std::optional<std::string> text = read_file_part(path, start, kLogTailBytes);
    if (!text)
        return std::nullopt;
    std::vector<std::string> lines = split_log_text(*text, SIZE_MAX);
    if (start > 0 && !lines.empty())
        lines.erase(lines.begin()); // begun before the part read
    const size_t keep = static_cast<size_t>(std::max(maxLines, 0));
    if (lines.size() > keep)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(keep));
    return lines;
}
