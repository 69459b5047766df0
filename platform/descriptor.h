// Files read and written through C library descriptors, as the packing tool does.
#pragma once

#include <string>

// A descriptor for reading the bytes of the file at path as they are (no text translation on
// Windows), not inherited by the programs this process starts; -1 with errno set.
int platform_open_to_read(const std::string& path);

// The same for a file an administrator's action reads: a regular file only, never through a
// final link nor waiting on a FIFO; -1 with errno set (ELOOP for a link, EINVAL for what is not
// a regular file).
int platform_open_regular_to_read(const std::string& path);

// Puts what was written through fd on disk; false with errno set.
bool platform_sync_file(int fd);
