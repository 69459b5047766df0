/*
 * Runs small scripted TCP servers on the loopback interface for client tests. A FakePeer takes a
 * port from the kernel and starts one worker thread, which accepts a single connection, may read
 * one length-prefixed request, and then plays its steps: send bytes, pause, perhaps reset. The
 * worker fills the request, raw and steps members without a lock, so a test may read them only
 * after join(). The port classes run no thread and rely on the kernel's listening state alone to
 * refuse, ignore or stall a connect.
 */
#include "fake_peer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The port is left at zero for bind, so the kernel picks a free one and getsockname reads it back.
// The socket does not listen yet: until the caller does that, connects to it are refused.
int bound_socket(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// recv may hand over fewer bytes than asked, so this loops until all n are in. A close or an error
// midway gives false with the buffer partly filled; n of zero succeeds without reading.
bool read_all(int fd, unsigned char* p, size_t n) {
    while (n) {
        long r = recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// A non-blocking connect to the port; -1 when it did not complete within `wait_ms`.
int connect_within(int port, int wait_ms) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
        return fd;
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    // errno must still be the one connect set, so no other call may come before this test. Poll
    // also reports a failed connect as ready, which is why SO_ERROR decides.
    if (errno == EINPROGRESS && poll(&p, 1, wait_ms) == 1 &&
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
        return fd;
    close(fd);
    return -1;
}

// Sleeps for the pause, or less when `until_closed` and the client closes first.
void pause_step(int fd, const PeerStep& s) {
    if (!s.until_closed) {
        std::this_thread::sleep_for(s.pause);
        return;
    }
    // The end is fixed once, so an interrupted poll or stray input does not lengthen the pause.
    auto deadline = std::chrono::steady_clock::now() + s.pause;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r != 0) {
            unsigned char b[256];
            // The client sends nothing after its request: readable means it closed.
            if (r < 0 || recv(fd, b, sizeof b, MSG_DONTWAIT) <= 0)
                return;
        }
    }
}

// A linger time of zero makes close send a reset instead of the normal end of stream.
void reset(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

void play(FakePeer* peer) {
    int fd = accept(peer->listen_fd, nullptr, nullptr);
    if (fd < 0)
        return;
    unsigned char prefix[4];
    // If the prefix does not arrive whole, request and raw stay empty and the steps are played all
    // the same.
    if (peer->read_request && read_all(fd, prefix, 4)) {
        peer->request.resize(prefix_length(prefix));
        if (!read_all(fd, peer->request.data(), peer->request.size()))
            peer->request.clear();
        // A payload cut short has already cleared request, so raw then holds just the four prefix
        // bytes.
        peer->raw.assign(prefix, prefix + 4);
        peer->raw.insert(peer->raw.end(), peer->request.begin(), peer->request.end());
    }
    // The responder sees the payload without its prefix, and its steps replace any held so far.
    if (peer->respond)
        peer->steps = peer->respond(peer->request);
    for (const PeerStep& s : peer->steps) {
        // A step without bytes is a pure pause. MSG_NOSIGNAL keeps a client that has already
        // closed from killing the test process with SIGPIPE.
        if (!s.bytes.empty())
            send(fd, s.bytes.data(), s.bytes.size(), MSG_NOSIGNAL);
        pause_step(fd, s);
        if (s.reset) {
            reset(fd);
            return;
        }
    }
    close(fd);
}

} // namespace

std::vector<unsigned char> framed(const std::vector<unsigned char>& payload) {
    std::vector<unsigned char> out(4 + payload.size());
    // Lowest byte first: a payload of 300 bytes gets the prefix 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(payload.size() >> (8 * i));
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

std::vector<unsigned char> framed_text(const std::string& text) {
    return framed(std::vector<unsigned char>(text.begin(), text.end()));
}

// Listening starts before the constructor returns, so a client can connect at once, even if the
// worker has not reached accept. The thread keeps this pointer, so the object must stay where it
// is.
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

// Waits for the whole script. Unlike the destructor it does not wake a pending accept, so a client
// must have connected.
void FakePeer::join() {
    if (worker.joinable())
        worker.join();
}

FakePeer::~FakePeer() {
    if (worker.joinable()) {
        // Unblocks an accept that never came.
        shutdown(listen_fd, SHUT_RDWR);
        worker.join();
    }
    // Closed only after the worker has ended, so the descriptor number cannot be reused under its
    // accept.
    close(listen_fd);
}

ServerEntry FakePeer::entry() const {
    ServerEntry e;
    e.member_count = 1;
    e.members[0] = ServerMember{"127.0.0.1", port};
    return e;
}

// Bound but never listening: the port stays reserved and connects to it are refused.
RefusingPort::RefusingPort() {
    fd = bound_socket(&port);
}

RefusingPort::~RefusingPort() {
    close(fd);
}

// The kernel completes connects into the queue, but nothing accepts them or answers.
SilentPort::SilentPort() {
    fd = bound_socket(&port);
    listen(fd, 16);
}

SilentPort::~SilentPort() {
    close(fd);
}

// Loopback drops new attempts once the queue of a listener that never accepts is full.
FullBacklogPort::FullBacklogPort() {
    fd = bound_socket(&port);
    listen(fd, 0);
    // How many connects a backlog of zero still admits is up to the kernel, so connections are
    // added until one fails to complete in 300 ms. They stay open to keep the queue full.
    for (int i = 0; i < 16; ++i) {
        int f = connect_within(port, 300);
        if (f < 0)
            return;
        fillers.push_back(f);
    }
    // A constructor that throws gets no destructor call, so the descriptors are closed here.
    for (int f : fillers)
        close(f);
    close(fd);
    throw std::runtime_error("the accept queue does not fill");
}

FullBacklogPort::~FullBacklogPort() {
    for (int f : fillers)
        close(f);
    close(fd);
}
