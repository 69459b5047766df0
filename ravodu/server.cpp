#include "ravodu/server.h"

#include "client/wire.h"
#include "platform/socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <list>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Connections that wait to be accepted; the system may allow fewer.
constexpr int kAcceptQueue = 1024;
// How often at most the log sums up the peers closed for sending nothing or to make room.
constexpr auto kSummaryPeriod = std::chrono::seconds(10);

struct Peer {
    int fd = -1;
    std::string name;
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
    std::function<void(std::vector<unsigned char>&)> more; // the rest of a long reply
    size_t sent = 0;
    bool answered = false;
    Clock::time_point accepted;
    Clock::time_point deadline;
};

// From the idlest peer to the one that last sent or took a byte.
using Peers = std::list<Peer>;
using PeerAt = Peers::iterator;

// Peers closed in numbers that would flood the log, line by line.
struct QuietCloses {
    long silent = 0;  // sent nothing within the first-bytes wait
    long evicted = 0; // the idlest, closed to make room for a new peer
    Clock::time_point logged{};
};

struct Loop {
    ServerState& state;
    const ServerConfig& config;
    int listen_fd;
    Peers peers;
    Clock::time_point pause_until{};
    QuietCloses quiet;
};

std::chrono::milliseconds ms(int n) {
    return std::chrono::milliseconds(n);
}

std::string peer_name(const sockaddr_in& sa) {
    char addr[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &sa.sin_addr, addr, sizeof addr);
    return std::string(addr) + ":" + std::to_string(ntohs(sa.sin_port));
}

// How many bytes the peer's request still lacks; 0 when it is whole.
size_t missing_bytes(const Peer& p) {
    if (p.in.size() < 4)
        return 4 - p.in.size();
    size_t want = 4 + static_cast<size_t>(get_u32le(p.in.data()));
    return want > p.in.size() ? want - p.in.size() : 0;
}

// False when the peer is done with (closed, refused or answered in full).
bool answer(Peer& p, ServerState& s, const ServerConfig& c) {
    uint32_t length = get_u32le(p.in.data());
    auto a = answer_request(s.data, s.key, p.in.data() + 4, length);
    if (!a) {
        uint16_t code = length >= 2 ? get_u16le(p.in.data() + 4) : 0;
        log_line(s.log, p.name,
                 "refused request code " + std::to_string(code) + " of " + std::to_string(length) +
                     " bytes");
        return false;
    }
    log_line(s.log, p.name, a->log);
    p.out = std::move(a->bytes);
    p.more = std::move(a->more);
    p.answered = true;
    p.deadline = Clock::now() + ms(c.request_timeout_ms);
    return !p.out.empty() || p.more;
}

bool read_request(Peer& p, ServerState& s, const ServerConfig& c) {
    for (;;) {
        size_t missing = missing_bytes(p);
        if (p.in.size() >= 4 && get_u32le(p.in.data()) > kMaxRequestLength) {
            log_line(s.log, p.name, "refused length " + std::to_string(get_u32le(p.in.data())));
            return false;
        }
        if (p.in.size() >= 4 && missing == 0)
            return answer(p, s, c);
        size_t old = p.in.size();
        p.in.resize(old + missing);
        long r = platform_recv(p.fd, p.in.data() + old, missing, false);
        p.in.resize(old + static_cast<size_t>(r > 0 ? r : 0));
        if (r == 0) {
            if (old > 0)
                log_line(s.log, p.name, "closed with an incomplete request");
            return false;
        }
        if (r < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (old == 0) // the request has begun: it has the rest of its time to come whole
            p.deadline = p.accepted + ms(c.request_timeout_ms);
    }
}

// Only what the peer's socket takes is produced: a slow reader holds one piece, not its reply.
bool next_piece(Peer& p) {
    if (p.sent < p.out.size())
        return true;
    p.out.clear();
    p.sent = 0;
    if (p.more)
        p.more(p.out);
    return !p.out.empty();
}

bool write_reply(Peer& p, const ServerConfig& c) {
    while (next_piece(p)) {
        long r = platform_send(p.fd, p.out.data() + p.sent, p.out.size() - p.sent, false);
        if (r < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        p.sent += static_cast<size_t>(r);
        p.deadline = Clock::now() + ms(c.request_timeout_ms);
    }
    return false; // everything is out: closing ends the reply stream
}

// False when the peer is done with.
bool serve(Loop& l, Peer& p, short events) {
    if (events & (POLLERR | POLLNVAL))
        return false;
    bool keep = p.answered ? write_reply(p, l.config) : read_request(p, l.state, l.config);
    if (keep && p.answered && p.sent == 0)
        keep = write_reply(p, l.config);
    return keep;
}

void close_peer(Loop& l, PeerAt at) {
    platform_close_socket(at->fd);
    l.peers.erase(at);
}

// A peer that was served and stays becomes the least idle.
void handle(Loop& l, PeerAt at, short events) {
    if (serve(l, *at, events))
        l.peers.splice(l.peers.end(), l.peers, at);
    else
        close_peer(l, at);
}

Peer new_peer(int fd, const sockaddr_in& sa, const ServerConfig& c) {
    Peer p;
    p.fd = fd;
    p.name = peer_name(sa);
    p.accepted = Clock::now();
    p.deadline = p.accepted + ms(std::min(c.first_bytes_wait_ms, c.request_timeout_ms));
    return p;
}

// Every slot taken: the idlest peer gives its slot to the one just accepted.
void make_room(Loop& l) {
    if (l.peers.size() < l.config.max_peers)
        return;
    close_peer(l, l.peers.begin());
    ++l.quiet.evicted;
}

// At most half the slots' worth at once: a peer accepted in one round has its request read
// (at once, when it came with the connection, else in the next round) before so many newer
// peers could have pushed it to the front.
void accept_peers(Loop& l) {
    const size_t batch = std::max<size_t>(1, l.config.max_peers / 2);
    for (size_t n = 0; n < batch; ++n) {
        sockaddr_in sa{};
        int fd = platform_accept(l.listen_fd, &sa);
        if (fd < 0) {
            // Out of descriptors: let the queue wait rather than spin on a readable socket.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                l.pause_until = Clock::now() + ms(100);
            return;
        }
        make_room(l);
        l.peers.push_back(new_peer(fd, sa, l.config));
        handle(l, std::prev(l.peers.end()), POLLIN);
    }
}

const char* expiry_text(const Peer& p) {
    return p.answered ? "reply stalled, closed" : "timed out";
}

void drop_expired(Loop& l) {
    auto now = Clock::now();
    for (auto at = l.peers.begin(); at != l.peers.end();) {
        auto next = std::next(at);
        if (now >= at->deadline) {
            if (at->in.empty() && !at->answered)
                ++l.quiet.silent;
            else
                log_line(l.state.log, at->name, expiry_text(*at));
            close_peer(l, at);
        }
        at = next;
    }
}

// One line for the peers closed since the last one, at most one a period unless `now_anyway`.
void log_quiet_closes(Loop& l, bool now_anyway) {
    QuietCloses& q = l.quiet;
    auto now = Clock::now();
    if ((q.silent == 0 && q.evicted == 0) || (!now_anyway && now - q.logged < kSummaryPeriod))
        return;
    log_line(l.state.log, "-",
             std::to_string(q.silent) + " peers timed out before sending a byte, " +
                 std::to_string(q.evicted) + " idlest peers closed to make room (" +
                 std::to_string(l.config.max_peers) + " slots)");
    q = QuietCloses{0, 0, now};
}

int poll_timeout(const Loop& l) {
    auto now = Clock::now();
    auto next = now + std::chrono::seconds(60);
    for (const Peer& p : l.peers)
        next = std::min(next, p.deadline);
    if (l.pause_until > now)
        next = std::min(next, l.pause_until);
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return wait < 0 ? 0 : static_cast<int>(wait) + 1;
}

} // namespace

size_t peer_cap(long descriptors) {
    if (descriptors < 0)
        return kMaxPeers;
    long room = descriptors - static_cast<long>(kReservedDescriptors);
    return static_cast<size_t>(std::clamp(room, 1L, static_cast<long>(kMaxPeers)));
}

int server_listen(const ServerConfig& config, int* bound_port, std::string* error) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(config.port));
    if (config.port < 0 || config.port > 65535 ||
        inet_pton(AF_INET, config.listen_address.c_str(), &sa.sin_addr) != 1) {
        *error = "bad listen address or port";
        return -1;
    }
    int fd = platform_tcp_listen(sa, kAcceptQueue);
    if (fd < 0) {
        *error = std::string("cannot listen on ") + config.listen_address + ":" +
                 std::to_string(config.port) + ": " + std::strerror(errno);
        return -1;
    }
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *bound_port = ntohs(sa.sin_port);
    return fd;
}

void server_run(int listen_fd, int stop_fd, ServerState& state, const ServerConfig& config) {
    Loop l{state, config, listen_fd, {}, {}, {}};
    std::vector<PlatformPollFd> fds;
    std::vector<PeerAt> owners;
    for (;;) {
        fds.clear();
        owners.clear();
        fds.push_back(platform_poll_entry(stop_fd, POLLIN));
        bool listening = Clock::now() >= l.pause_until;
        fds.push_back(platform_poll_entry(listening ? listen_fd : -1, POLLIN));
        for (auto at = l.peers.begin(); at != l.peers.end(); ++at) {
            fds.push_back(platform_poll_entry(at->fd, at->answered ? POLLOUT : POLLIN));
            owners.push_back(at);
        }
        int r = platform_poll(fds.data(), fds.size(), poll_timeout(l));
        if (r < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        for (size_t i = 0; r > 0 && i < owners.size(); ++i)
            if (short ev = fds[i + 2].revents)
                handle(l, owners[i], ev);
        drop_expired(l);
        if (r > 0 && (fds[1].revents & POLLIN))
            accept_peers(l);
        log_quiet_closes(l, false);
    }
    log_quiet_closes(l, true);
    for (Peer& p : l.peers)
        platform_close_socket(p.fd);
}
