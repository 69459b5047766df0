/*
 * Splits a member name into components and walks all but the last from the current directory,
 * holding on to one folder descriptor between steps. The name check runs first, so the walk never
 * meets a "..". On success the caller gets the final folder and the unopened leaf, and gives the
 * folder back through archive_close_path.
 */
#include "archive/archive_path.h"

#include "platform/folder.h"
#include "platform/last_error.h"

#include <cerrno>
#include <sstream>
#include <vector>

namespace {

// The components that name something; "." and empty ones (from "//") drop out.
std::vector<std::string> components(const std::string& name) {
    std::vector<std::string> parts;
    std::istringstream in(name);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (!part.empty() && part != ".")
            parts.push_back(part);
    }
    return parts;
}

bool is_symlink_at(int dir_fd, const std::string& leaf) {
    return platform_entry_at(dir_fd, leaf.c_str()).kind == PlatformEntryKind::link;
}

} // namespace

bool archive_name_is_safe(const std::string& name) {
    if (name.empty() || name.front() == '/')
        return false;
#ifdef _WIN32
    // A drive ("C:"), a stream ("file:data") or a backslash path would leave the tree there.
    if (name.find_first_of("\\:") != std::string::npos)
        return false;
#endif
    std::vector<std::string> parts = components(name);
    // A name such as "./" has no components left, and archive_open_path needs one for its leaf.
    if (parts.empty())
        return false;
    for (const auto& part : parts) {
        if (part == "..")
            return false;
    }
    return true;
}

ArchivePathResult archive_open_path(const std::string& name, ArchivePath& out) {
    out = {};
    if (!archive_name_is_safe(name))
        return ARCHIVE_PATH_UNSAFE;
    std::vector<std::string> parts = components(name);
    int dir_fd = platform_open_current_folder();
    // For "a/./b/c" this opens a, then b, and leaves c as the leaf; a single component stays in
    // the current directory.
    for (std::size_t i = 0; dir_fd >= 0 && i + 1 < parts.size(); ++i) {
        int next = platform_open_folder_at(dir_fd, parts[i].c_str());
        if (next < 0) {
            // Kept aside because the link check and the close may change errno before it is
            // recorded.
            int err = errno;
            bool link = is_symlink_at(dir_fd, parts[i]);
            platform_close_folder(dir_fd);
            platform_set_errno(err);
            return link ? ARCHIVE_PATH_UNSAFE : ARCHIVE_PATH_MISSING;
        }
        platform_close_folder(dir_fd);
        dir_fd = next;
    }
    if (dir_fd < 0) {
        platform_set_errno();
        return ARCHIVE_PATH_MISSING;
    }
    out.dir_fd = dir_fd;
    out.leaf = parts.back();
    return ARCHIVE_PATH_OK;
}

void archive_close_path(ArchivePath& path) {
    if (path.dir_fd >= 0)
        platform_close_folder(path.dir_fd);
    // With -1 here a second call does nothing.
    path.dir_fd = -1;
}
