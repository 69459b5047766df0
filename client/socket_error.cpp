/*
 * Asks the socket itself; reading SO_ERROR also clears it, so ask once.
 */
#include "client/socket_error.h"

#include <cerrno>
#include <sys/socket.h>

int pending_socket_error(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}
