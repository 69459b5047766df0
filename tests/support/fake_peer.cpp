/*
 * Plays servers on loopback for client tests: a peer that follows a script, and ports that refuse,
 * stay silent or have a full queue. FakePeer listens before it starts its worker, so a client may
 * connect at once. The worker accepts one connection, reads the request, takes or makes the steps
 * and plays them in order. It fills request, raw and steps without a lock, so they must be read
 * only after join().
 */
#include "fake_peer.h"

#include "platform/socket.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace {

// The port is left at 0, so the system picks a free one, and getsockname tells which.
int bound_socket(int* port) {
    int fd = platform_tcp_socket(false);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        throw std::runtime_error("bind");
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return fd;
}

// The wire's little-endian length prefix, decoded here rather than by the client's own helpers.
uint32_t prefix_length(const unsigned char* p) {
    // The bytes 2C 01 00 00 give 44 + 256 = 300.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A non-blocking connect to the port; -1 when it did not complete within `wait_ms`.
int connect_within(int port, int wait_ms) {
    int fd = platform_tcp_socket(true);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (platform_connect(fd, sa) == 0)
        return fd;
    PlatformPollFd p = platform_poll_entry(fd, POLLOUT);
    // A failed attempt wakes the poll as well, so only a socket error of 0 means connected.
    if (errno == EINPROGRESS && platform_poll(&p, 1, wait_ms) == 1 &&
        platform_socket_error(fd) == 0)
        return fd;
    platform_close_socket(fd);
    return -1;
}

// Sleeps for the pause, or less when `until_closed` and the client closes first.
void pause_step(int fd, const PeerStep& s) {
    if (!s.until_closed) {
        std::this_thread::sleep_for(s.pause);
        return;
    }
    // Fixed once, so interrupted polls do not lengthen the pause.
    auto deadline = std::chrono::steady_clock::now() + s.pause;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        PlatformPollFd p = platform_poll_entry(fd, POLLIN);
        int r = platform_poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r != 0) {
            unsigned char b[256];
            // The client sends nothing after its request: readable means it closed.
            if (r < 0 || platform_recv(fd, b, sizeof b, true) <= 0)
                return;
        }
    }
}

void reset(int fd) {
    // Lingering for zero seconds makes the close drop unsent data and send a reset instead of an
    // orderly end.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    platform_close_socket(fd);
}

void play(FakePeer* peer) {
    sockaddr_in from{};
    int fd = platform_accept(peer->listen_fd, &from);
    if (fd < 0)
        return;
    // Blocking, so that peer_read_all waits for bytes that come late.
    platform_set_nonblocking(fd, false);
    unsigned char prefix[4];
    if (peer->read_request && peer_read_all(fd, prefix, 4)) {
        peer->request.resize(prefix_length(prefix));
        // A payload cut short leaves request empty, and raw then holds just the prefix.
        if (!peer_read_all(fd, peer->request.data(), peer->request.size()))
            peer->request.clear();
        peer->raw.assign(prefix, prefix + 4);
        peer->raw.insert(peer->raw.end(), peer->request.begin(), peer->request.end());
    }
    // Called even when no request could be read; it then gets an empty one.
    if (peer->respond)
        peer->steps = peer->respond(peer->request);
    for (const PeerStep& s : peer->steps) {
        if (!s.bytes.empty())
            platform_send(fd, s.bytes.data(), s.bytes.size(), false);
        pause_step(fd, s);
        if (s.reset) {
            reset(fd);
            return;
        }
    }
    platform_close_socket(fd);
}

} // namespace

std::vector<unsigned char> framed(const std::vector<unsigned char>& payload) {
    std::vector<unsigned char> out(4 + payload.size());
    // Lowest byte first: a payload of 300 bytes starts with 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(payload.size() >> (8 * i));
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

std::vector<unsigned char> framed_text(const std::string& text) {
    return framed(std::vector<unsigned char>(text.begin(), text.end()));
}

FakePeer::FakePeer(std::vector<PeerStep> script, bool read_first)
    : steps(std::move(script)), read_request(read_first) {
    listen_fd = bound_socket(&port);
    listen(listen_fd, 4);
    worker = std::thread(play, this);
}

FakePeer::FakePeer(
    std::function<std::vector<PeerStep>(const std::vector<unsigned char>&)> responder)
    : respond(std::move(responder)) {
    listen_fd = bound_socket(&port);
    listen(listen_fd, 4);
    worker = std::thread(play, this);
}

void FakePeer::join() {
    // Blocks until a client has connected and the script has ended.
    if (worker.joinable())
        worker.join();
}

FakePeer::~FakePeer() {
    if (worker.joinable()) {
        // Unblocks an accept that never came.
#ifdef _WIN32
        platform_close_socket(listen_fd); // Winsock cannot shut a listener down
        // Keeps the close at the end from hitting a number that is no longer ours.
        listen_fd = -1;
#else
        // Closing alone would not wake a thread blocked in accept on Linux; shutting down does.
        shutdown(listen_fd, SHUT_RDWR);
#endif
        worker.join();
    }
    platform_close_socket(listen_fd);
}

ServerEntry FakePeer::entry() const {
    ServerEntry e;
    e.member_count = 1;
    e.members[0] = ServerMember{"127.0.0.1", port};
    return e;
}

RefusingPort::RefusingPort() {
    // Staying bound keeps other programs from taking the port and answering on it.
    fd = bound_socket(&port);
}

RefusingPort::~RefusingPort() {
    platform_close_socket(fd);
}

SilentPort::SilentPort() {
    fd = bound_socket(&port);
    // The system completes connections into this queue by itself, so clients connect though nobody
    // accepts.
    listen(fd, 16);
}

SilentPort::~SilentPort() {
    platform_close_socket(fd);
}

// Loopback drops new attempts once the queue of a listener that never accepts is full.
FullBacklogPort::FullBacklogPort() {
    fd = bound_socket(&port);
    // Even a queue length of 0 may let a connection in, so the loop connects until an attempt
    // hangs for 300 ms. The fillers stay open to keep their places.
    listen(fd, 0);
    for (int i = 0; i < 16; ++i) {
        int f = connect_within(port, 300);
        if (f < 0)
            return;
        fillers.push_back(f);
    }
    // No destructor runs for a constructor that throws, so the sockets are closed here.
    for (int f : fillers)
        platform_close_socket(f);
    platform_close_socket(fd);
    throw std::runtime_error("the accept queue does not fill");
}

FullBacklogPort::~FullBacklogPort() {
    for (int f : fillers)
        platform_close_socket(f);
    platform_close_socket(fd);
}

bool peer_read_all(int fd, unsigned char* p, size_t n) {
    // One receive may bring fewer bytes than asked for; a length of 0 succeeds without reading.
    while (n) {
        long r = platform_recv(fd, p, n, false);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}
