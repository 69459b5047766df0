/*
 * Makes a UDP socket that is connected to its own loopback port, and signals a waiting thread by
 * sending to it.
 */
#include "platform/win32/wake_socket.h"

#include "platform/socket.h"

int platform_wake_socket() {
    if (!platform_net_init())
        return -1;
    SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof sa;
    u_long nonblocking = 1;
    // Port 0 lets the system choose one; getsockname reads it back into sa, so that connect can
    // aim the socket at itself.
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ioctlsocket(s, FIONBIO, &nonblocking) != 0) {
        closesocket(s);
        return -1;
    }
    return static_cast<int>(s);
}

void platform_wake(int fd) {
    char b = 1;
    send(static_cast<SOCKET>(fd), &b, 1, 0);
}

void platform_drain_wake(int fd) {
    char b[64];
    // The socket is nonblocking, so recv fails once nothing is queued and the loop ends.
    while (recv(static_cast<SOCKET>(fd), b, sizeof b, 0) > 0) {
    }
}
