/*
 * Opens files close-on-exec and flushes them. The stricter opening checks the file after opening
 * it, on the descriptor it will return.
 */
#include "platform/descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int platform_open_to_read(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int platform_open_regular_to_read(const std::string& path) {
    // O_NONBLOCK: a FIFO swapped in must not hold us up before fstat refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    // Once the file is known to be regular, O_NONBLOCK is cleared so the caller gets an ordinary
    // descriptor.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int why = S_ISREG(st.st_mode) ? errno : EINVAL;
        // close may overwrite errno, hence the saved reason.
        close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

bool platform_sync_file(int fd) {
    return fsync(fd) == 0;
}
