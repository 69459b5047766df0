#include "platform/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

int platform_open_to_read(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool platform_sync_file(int fd) {
    return fsync(fd) == 0;
}
