// Resolving a member's name below the current directory without ever following a symbolic link.
#pragma once

#include <string>

// Not empty, not absolute, and no ".." among its components.
bool archive_name_is_safe(const std::string& name);

// The directory that holds the member's last component, opened component by component without
// following a link (a folder descriptor of platform/folder.h), and that last component.
// archive_close_path closes it.
struct ArchivePath {
    int dir_fd = -1;
    std::string leaf;
};

enum ArchivePathResult : int {
    ARCHIVE_PATH_OK = 0,
    ARCHIVE_PATH_UNSAFE = 1,  // the name is unsafe, or a parent is a symbolic link
    ARCHIVE_PATH_MISSING = 2, // a parent cannot be opened (errno in the platform's last error)
};

ArchivePathResult archive_open_path(const std::string& name, ArchivePath& out);

void archive_close_path(ArchivePath& path);
