#include "loopback_port.h"

#include "platform/socket.h"

#include <fstream>
#include <random>

namespace {

// The ports the system hands out for outgoing connections start here. A server port taken
// from that range can be given to another test's client connection before the server binds
// it, which the soak tests' thousands of connections make likely.
int ephemeralLow() {
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    return low;
}

// Binds port (0: any) on loopback and returns the port bound, or 0 when it is in use.
int bindLoopback(int port) {
    const int s = platform_tcp_socket(false);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int bound = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        bound = ntohs(a.sin_port);
    platform_close_socket(s);
    return bound;
}

} // namespace

int FreeLoopbackPort() {
    const int high = ephemeralLow() - 1, low = high > 12000 ? high - 10000 : 1024;
    static std::minstd_rand pick{std::random_device{}()};
    std::uniform_int_distribution<int> ports(low, high);
    for (int attempt = 0; attempt < 100; ++attempt)
        if (const int port = bindLoopback(ports(pick)))
            return port;
    return bindLoopback(0);
}
