#include "platform/descriptor.h"

#include <fcntl.h>
#include <io.h>

int platform_open_to_read(const std::string& path) {
    return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool platform_sync_file(int fd) {
    return _commit(fd) == 0;
}
