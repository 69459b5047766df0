#include "archive/archive_path.h"

#include "platform/last_error.h"

#include <cerrno>
#include <sstream>
#ifdef _WIN32
#include "archive/win32/posix_at.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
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
    struct stat st;
    return fstatat(dir_fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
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
    int dir_fd = openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; dir_fd >= 0 && i + 1 < parts.size(); ++i) {
        int next =
            openat(dir_fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int err = errno;
            bool link = is_symlink_at(dir_fd, parts[i]);
            close(dir_fd);
            platform_set_errno(err);
            return link ? ARCHIVE_PATH_UNSAFE : ARCHIVE_PATH_MISSING;
        }
        close(dir_fd);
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
        close(path.dir_fd);
    path.dir_fd = -1;
}
