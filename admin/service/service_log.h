// The license server's log, "ravodu.log" beside the service's executable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The log of the executable at binaryPath: its directory, a separator, "ravodu.log".
std::string ServiceLogPath(const std::string& binaryPath);

// The file's size now; 0 when it cannot be examined.
uintmax_t LogFileSize(const std::string& path);

// Up to maxLines lines from byte position on, each without its line feed and then without its
// carriage return; a line longer than 1023 characters comes in pieces, as the log is read in
// reads of that size. Nothing when the file cannot be opened.
std::vector<std::string> ReadLogLines(const std::string& path, uintmax_t position, int maxLines);
