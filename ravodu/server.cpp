#include "ravodu/server.h"

#include "client/wire.h"
#include "platform/socket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <list>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Peer {
    int fd = -1;
    std::string name;
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
    std::function<void(std::vector<unsigned char>&)> more; // the rest of a long reply
    size_t sent = 0;
    bool answered = false;
    Clock::time_point deadline;
};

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
    p.deadline = Clock::now() + std::chrono::milliseconds(c.request_timeout_ms);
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
        p.deadline = Clock::now() + std::chrono::milliseconds(c.request_timeout_ms);
    }
    return false; // everything is out: closing ends the reply stream
}

void accept_peers(int listen_fd, std::list<Peer>& peers, const ServerConfig& c,
                  Clock::time_point& pause_until) {
    while (peers.size() < c.max_peers) {
        sockaddr_in sa{};
        int fd = platform_accept(listen_fd, &sa);
        if (fd < 0) {
            // Out of descriptors: let the queue wait rather than spin on a readable socket.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pause_until = Clock::now() + std::chrono::milliseconds(100);
            return;
        }
        Peer p;
        p.fd = fd;
        p.name = peer_name(sa);
        p.deadline = Clock::now() + std::chrono::milliseconds(c.request_timeout_ms);
        peers.push_back(std::move(p));
    }
}

int poll_timeout(const std::list<Peer>& peers, Clock::time_point pause_until) {
    auto now = Clock::now();
    auto next = now + std::chrono::seconds(60);
    for (const Peer& p : peers)
        next = std::min(next, p.deadline);
    if (pause_until > now)
        next = std::min(next, pause_until);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return ms < 0 ? 0 : static_cast<int>(ms) + 1;
}

void close_peer(Peer& p) {
    platform_close_socket(p.fd);
    p.fd = -1;
}

} // namespace

int server_listen(const ServerConfig& config, int* bound_port, std::string* error) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(config.port));
    if (config.port < 0 || config.port > 65535 ||
        inet_pton(AF_INET, config.listen_address.c_str(), &sa.sin_addr) != 1) {
        *error = "bad listen address or port";
        return -1;
    }
    int fd = platform_tcp_listen(sa, 256);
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
    std::list<Peer> peers;
    std::vector<PlatformPollFd> fds;
    std::vector<Peer*> owners;
    Clock::time_point pause_until{};
    for (;;) {
        fds.clear();
        owners.clear();
        fds.push_back(platform_poll_entry(stop_fd, POLLIN));
        bool listening = peers.size() < config.max_peers && Clock::now() >= pause_until;
        fds.push_back(platform_poll_entry(listening ? listen_fd : -1, POLLIN));
        for (Peer& p : peers) {
            fds.push_back(platform_poll_entry(p.fd, p.answered ? POLLOUT : POLLIN));
            owners.push_back(&p);
        }
        int r = platform_poll(fds.data(), fds.size(), poll_timeout(peers, pause_until));
        if (r < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        for (size_t i = 0; r > 0 && i < owners.size(); ++i) {
            Peer& p = *owners[i];
            short ev = fds[i + 2].revents;
            if (!ev)
                continue;
            bool keep = (ev & (POLLERR | POLLNVAL)) ? false
                        : p.answered                ? write_reply(p, config)
                                                    : read_request(p, state, config);
            if (keep && p.answered && p.sent == 0)
                keep = write_reply(p, config);
            if (!keep)
                close_peer(p);
        }
        auto now = Clock::now();
        for (Peer& p : peers)
            if (p.fd >= 0 && now >= p.deadline) {
                log_line(state.log, p.name, p.answered ? "reply stalled, closed" : "timed out");
                close_peer(p);
            }
        peers.remove_if([](const Peer& p) { return p.fd < 0; });
        if (r > 0 && (fds[1].revents & POLLIN))
            accept_peers(listen_fd, peers, config, pause_until);
    }
    for (Peer& p : peers)
        close_peer(p);
}
