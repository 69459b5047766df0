// Writing a file so that it is on disk before anything relies on it.
#pragma once

#include <string>

// Creates path, which must not exist yet, holding data, and flushes it to disk. False, with the
// last error set, when any step fails; a partly written file is removed again.
bool platform_write_synced(const std::string& path, const std::string& data);

// Flushes the entries of a directory (names just renamed in it) to disk; best effort.
void platform_sync_dir(const std::string& dir);
