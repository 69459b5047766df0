// Whole small text files, read for the pages' lists and rewrites.
#pragma once

#include <optional>
#include <string>

// The file's bytes, or nothing with the last error set (also for a directory).
std::optional<std::string> ReadFileText(const std::string& path);
