// The license server's log, "ravodu.log" beside the service's executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The log of the executable at binaryPath: its directory, a separator, "ravodu.log".
std::string ServiceLogPath(const std::string& binaryPath);

// The file's size now; 0 when it cannot be examined.
uintmax_t LogFileSize(const std::string& path);

// Up to maxLines lines from byte position on, each without its line feed and then without its
// carriage return; a line longer than 1023 characters comes in pieces, as the log is read in
// reads of that size. Nothing when the file cannot be opened. The log is the service's user's:
// it is read only as a regular file, never through a link nor waiting on a FIFO.
std::vector<std::string> ReadLogLines(const std::string& path, uintmax_t position, int maxLines);

// How much of a log's end LastLogLines reads at most.
constexpr uintmax_t kLogTailBytes = 256 * 1024;

// The last lines of the log, at most maxLines of them, as ReadLogLines gives lines, from at most
// its last kLogTailBytes bytes (where that is not the whole log, its first line, which may be
// cut, is left out). Nothing, with the
// thread's last error set, when the log cannot be read.
std::optional<std::vector<std::string>> LastLogLines(const std::string& path, int maxLines);
