/*
 * Writes a new file in full and counts it as done only after fsync and close have both succeeded.
 * platform_write_synced does not flush the directory that holds the new name, so a caller that
 * needs the name on disk too calls platform_sync_dir afterwards.
 */
#include "platform/synced_file.h"

#include "platform/last_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool platform_write_synced(const std::string& path, const std::string& data) {
    // Exclusive: never follows a link someone left under this name.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        platform_set_errno();
        return false;
    }
    bool ok = write_all(fd, data) && fsync(fd) == 0;
    // Saved before close and unlink, which may overwrite errno; an error from close counts only
    // when nothing failed earlier.
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(path.c_str());
        platform_set_errno(err);
    }
    return ok;
}

void platform_sync_dir(const std::string& dir) {
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
