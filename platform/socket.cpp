/*
 * Thin wrappers over the POSIX socket calls for IPv4 TCP. Failures come back as the system call's
 * own result with errno set, except that platform_socket_error returns the error code itself.
 * Sockets made here are closed on exec.
 */
#include "platform/socket.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool platform_net_init() {
    return true;
}

int platform_tcp_socket(bool nonblocking) {
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
}

bool platform_set_nonblocking(int fd, bool on) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    // The other status flags are kept, since F_SETFL replaces the whole set.
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

void platform_close_socket(int fd) {
    if (fd != -1)
        close(fd);
}

int platform_connect(int fd, const sockaddr_in& address) {
    return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int platform_tcp_listen(const sockaddr_in& address, int backlog) {
    int fd = platform_tcp_socket(true);
    int one = 1;
    // SO_REUSEADDR must be set before bind to have its effect: a restarted server can take its
    // port again while old connections linger in TIME_WAIT.
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0) {
        // Closing may change errno, so the error of the failed step is saved and put back.
        int err = errno;
        platform_close_socket(fd);
        errno = err;
        return -1;
    }
    return fd;
}

int platform_accept(int listen_fd, sockaddr_in* peer) {
    socklen_t len = sizeof *peer;
    // On Linux an accepted socket doesn't inherit the listener's non-blocking flag, so both flags
    // are given here.
    return accept4(listen_fd, reinterpret_cast<sockaddr*>(peer), &len,
                   SOCK_NONBLOCK | SOCK_CLOEXEC);
}

long platform_send(int fd, const void* data, size_t size, bool dont_wait) {
    // Without MSG_NOSIGNAL, sending to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default.
    return send(fd, data, size, MSG_NOSIGNAL | (dont_wait ? MSG_DONTWAIT : 0));
}

long platform_recv(int fd, void* buffer, size_t size, bool dont_wait) {
    return recv(fd, buffer, size, dont_wait ? MSG_DONTWAIT : 0);
}

PlatformPollFd platform_poll_entry(int fd, short events) {
    return pollfd{fd, events, 0};
}

int platform_poll(PlatformPollFd* fds, size_t count, int timeout_ms) {
    return poll(fds, static_cast<nfds_t>(count), timeout_ms);
}

int platform_socket_error(int fd) {
    // Reading SO_ERROR also clears it, so a pending error is reported once.
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}
