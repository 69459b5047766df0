// A private folder of one test's own.
#pragma once

#include <filesystem>
#include <string>

// A new folder, named prefix and a unique ending, under base, by default the temporary
// directory ($TMPDIR or /tmp; on Windows the user's own). Throws std::runtime_error when none
// can be made.
std::filesystem::path MakeTempFolder(const std::string& prefix,
                                     const std::filesystem::path& base = {});
