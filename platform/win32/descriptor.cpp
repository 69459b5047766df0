/*
 * Opens files in binary mode, so bytes arrive without newline translation, and flushes written
 * ones to disk.
 */
#include "platform/descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

int platform_open_to_read(const std::string& path) {
    return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int platform_open_regular_to_read(const std::string& path) {
    int fd = platform_open_to_read(path);
    if (fd < 0)
        return -1;
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        // Set after _close, so errno is EINVAL whichever check failed.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool platform_sync_file(int fd) {
    return _commit(fd) == 0;
}
