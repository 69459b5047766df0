/*
 * Puts Winsock behind socket functions that use int descriptors, -1 for failure and errno for the
 * reason. A failing call goes through fail_wsa, which translates Winsock's last error, so it has
 * to run before another Winsock call can replace that error. platform_tcp_socket starts Winsock
 * itself on first use, and listening sockets are built on it.
 */
#include "platform/socket.h"

#include <cerrno>
#include <climits>
#include <mutex>

namespace {

// Winsock's codes as the errno values the callers test.
int errno_of_wsa(int code) {
    switch (code) {
    case 0:
        return 0;
    case WSAEWOULDBLOCK:
        return EWOULDBLOCK;
    case WSAEINPROGRESS:
    case WSAEALREADY:
        return EINPROGRESS;
    case WSAEINTR:
        return EINTR;
    case WSAECONNREFUSED:
        return ECONNREFUSED;
    case WSAECONNRESET:
        return ECONNRESET;
    case WSAECONNABORTED:
        return ECONNABORTED;
    case WSAENOTCONN:
    case WSAESHUTDOWN:
        return ENOTCONN;
    case WSAETIMEDOUT:
        return ETIMEDOUT;
    case WSAEHOSTUNREACH:
        return EHOSTUNREACH;
    case WSAENETUNREACH:
        return ENETUNREACH;
    case WSAEADDRINUSE:
        return EADDRINUSE;
    case WSAEADDRNOTAVAIL:
        return EADDRNOTAVAIL;
    case WSAEACCES:
        return EACCES;
    case WSAEMFILE:
        return EMFILE;
    case WSAENOBUFS:
        return ENOBUFS;
    case WSAENOTSOCK:
    case WSAEBADF:
        return EBADF;
    case WSAEINVAL:
        return EINVAL;
    default:
        // Codes without a case of their own, such as a failed start of Winsock, are reported as
        // EIO.
        return EIO;
    }
}

// Gives -1 so that callers can set errno and return in one step.
int fail_wsa() {
    errno = errno_of_wsa(WSAGetLastError());
    return -1;
}

SOCKET handle(int fd) {
    return static_cast<SOCKET>(fd);
}

// INVALID_SOCKET is matched by name to become the -1 that callers test for.
int small(SOCKET s) {
    return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}

int clamp(size_t size) {
    // Winsock takes int lengths. A larger buffer is sent or filled only in part, and the returned
    // count tells the caller how far it got.
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// Winsock has no per-call "don't wait": whether the call would block is asked first.
bool ready_now(int fd, short events) {
    WSAPOLLFD p{handle(fd), events, 0};
    int r = WSAPoll(&p, 1, 0);
    // An error or hang-up also counts as ready: the send or recv that follows then returns at once
    // and reports it.
    if (r > 0)
        return true;
    if (r == 0)
        errno = EWOULDBLOCK;
    else
        fail_wsa();
    return false;
}

} // namespace

bool platform_net_init() {
    static std::once_flag once;
    static bool ready = false;
    // call_once makes other threads wait until WSAStartup is done, and its result is kept for
    // later calls.
    std::call_once(once, [] {
        WSADATA data;
        ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return ready;
}

int platform_tcp_socket(bool nonblocking) {
    platform_net_init();
    SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return fail_wsa();
    int fd = small(s);
    if (nonblocking && !platform_set_nonblocking(fd, true)) {
        // Saved around closesocket, so that the caller sees why the set-up failed and not
        // something from the clean-up.
        int err = errno;
        closesocket(s);
        errno = err;
        return -1;
    }
    return fd;
}

bool platform_set_nonblocking(int fd, bool on) {
    u_long mode = on ? 1 : 0;
    // fail_wsa returns -1, so the right side is always false; it is there to set errno.
    return ioctlsocket(handle(fd), FIONBIO, &mode) == 0 || fail_wsa() == 0;
}

void platform_close_socket(int fd) {
    if (fd != -1)
        closesocket(handle(fd));
}

int platform_connect(int fd, const sockaddr_in& address) {
    if (connect(handle(fd), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    int code = WSAGetLastError();
    // A non-blocking connect under way says "would block" here.
    errno = code == WSAEWOULDBLOCK ? EINPROGRESS : errno_of_wsa(code);
    return -1;
}

// Returns a non-blocking listening socket, or -1 with errno set and the socket closed.
int platform_tcp_listen(const sockaddr_in& address, int backlog) {
    int fd = platform_tcp_socket(true);
    if (fd < 0)
        return -1;
    // SO_REUSEADDR would let another program take a port we listen on; this one forbids it.
    BOOL one = TRUE;
    // The exclusive option must be set before bind to have an effect. The chain stops at the first
    // failure, whose code fail_wsa reads before closesocket.
    if (setsockopt(handle(fd), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char*>(&one),
                   sizeof one) != 0 ||
        bind(handle(fd), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(handle(fd), backlog) != 0) {
        fail_wsa();
        int err = errno;
        closesocket(handle(fd));
        errno = err;
        return -1;
    }
    return fd;
}

int platform_accept(int listen_fd, sockaddr_in* peer) {
    int len = sizeof *peer;
    SOCKET s = accept(handle(listen_fd), reinterpret_cast<sockaddr*>(peer), &len);
    if (s == INVALID_SOCKET)
        return fail_wsa();
    // The accepted socket is non-blocking like its listener; it must not be inherited either.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return small(s);
}

// With dont_wait, a socket that is not ready gives -1 and EWOULDBLOCK. Otherwise the call blocks
// or not according to the socket's own mode, and may send less than `size`.
long platform_send(int fd, const void* data, size_t size, bool dont_wait) {
    if (dont_wait && !ready_now(fd, POLLOUT))
        return -1;
    int n = send(handle(fd), static_cast<const char*>(data), clamp(size), 0);
    return n == SOCKET_ERROR ? fail_wsa() : n;
}

// A result of 0 for a non-empty buffer means the peer has closed its side; it is not an error.
long platform_recv(int fd, void* buffer, size_t size, bool dont_wait) {
    if (dont_wait && !ready_now(fd, POLLIN))
        return -1;
    int n = recv(handle(fd), static_cast<char*>(buffer), clamp(size), 0);
    return n == SOCKET_ERROR ? fail_wsa() : n;
}

PlatformPollFd platform_poll_entry(int fd, short events) {
    // WSAPoll skips entries with a negative descriptor, so -1 can hold a place in the array.
    return WSAPOLLFD{fd == -1 ? INVALID_SOCKET : handle(fd), events, 0};
}

int platform_poll(PlatformPollFd* fds, size_t count, int timeout_ms) {
    int r = WSAPoll(fds, static_cast<ULONG>(count), timeout_ms);
    return r == SOCKET_ERROR ? fail_wsa() : r;
}

// Returns an errno value, not -1: 0 when no error is pending, else the socket's error, as after a
// non-blocking connect. If the query itself fails, that failure is returned.
int platform_socket_error(int fd) {
    int err = 0;
    int len = sizeof err;
    if (getsockopt(handle(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
        return fail_wsa(), errno;
    return errno_of_wsa(err);
}
