// Files read and written through C library descriptors, as the packing tool does.
#pragma once

#include <string>

// A descriptor for reading the bytes of the file at path as they are (no text translation on
// Windows), not inherited by the programs this process starts; -1 with errno set.
int platform_open_to_read(const std::string& path);

// Puts what was written through fd on disk; false with errno set.
bool platform_sync_file(int fd);
