// The socket calls that BSD sockets and Winsock spell differently. A socket is an int on both
// (a Winsock SOCKET is a kernel handle, and those fit 32 bits); -1 is none. Every failure
// leaves errno set to the POSIX value (EWOULDBLOCK, EINPROGRESS, EINTR, ECONNREFUSED ...), so
// callers test the same codes everywhere. Sockets are never inherited and never raise SIGPIPE.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using PlatformPollFd = WSAPOLLFD;
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
using PlatformPollFd = pollfd;
#endif

// Makes the socket layer ready (WSAStartup, once per process). False when it cannot be.
bool platform_net_init();

int platform_tcp_socket(bool nonblocking);
bool platform_set_nonblocking(int fd, bool on);
void platform_close_socket(int fd);

// 0 connected, or -1 with errno (EINPROGRESS for a non-blocking attempt under way).
int platform_connect(int fd, const sockaddr_in& address);

// A non-blocking socket listening on address, its port taken over from a closed listener but
// never from a live one; -1 with errno.
int platform_tcp_listen(const sockaddr_in& address, int backlog);

// The next waiting connection, non-blocking; -1 with errno (EWOULDBLOCK when none waits).
int platform_accept(int listen_fd, sockaddr_in* peer);

// As send and recv; dont_wait fails with EWOULDBLOCK where the call would block.
long platform_send(int fd, const void* data, size_t size, bool dont_wait);
long platform_recv(int fd, void* buffer, size_t size, bool dont_wait);

// As poll; entries for fd -1 are skipped.
PlatformPollFd platform_poll_entry(int fd, short events);
int platform_poll(PlatformPollFd* fds, size_t count, int timeout_ms);

// The socket's pending error (SO_ERROR) as an errno value, 0 for none.
int platform_socket_error(int fd);
