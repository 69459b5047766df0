#include "client/version_probe.h"

#include "client/net_error.h"
#include "client/protocol.h"
#include "client/request_util.h"
#include "client/wire.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

enum class Phase { Connecting, Receiving, Done };

// One entry on its way: attempts to its members, then the reply of the connected one.
struct Probe {
    Phase phase = Phase::Done;
    int count = 0;
    Connection* attempts[kMaxGroupMembers] = {};
    Clock::time_point start;      // when the attempts were started
    Clock::time_point wait_start; // when the current connect wait began
    double remaining = 0;         // its length in seconds; negative: no limit
    Connection* conn = nullptr;   // connected, awaiting the reply
    unsigned char prefix[4] = {};
    bool in_payload = false;
    size_t got = 0; // bytes of the prefix, then of the payload
    std::vector<unsigned char> payload;
    Clock::time_point read_deadline;
    VersionProbe result;
};

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

Clock::time_point after_ms(Clock::time_point t, int ms) {
    return t + std::chrono::milliseconds(ms);
}

void close_attempts(Probe& p, const Connection* keep) {
    for (Connection*& a : p.attempts) {
        if (a && a != keep)
            conn_close(a);
        a = nullptr;
    }
}

void fail_open(Probe& p, int error) {
    close_attempts(p, nullptr);
    p.result.finished = true;
    p.result.open_error = error;
    p.phase = Phase::Done;
}

void finish_reply(Probe& p, long n) {
    std::vector<char> text(kVersionReplyRoom);
    p.result.version = version_from_reply(p.payload.data(), n, text.data(), text.size());
    if (p.result.version >= 0)
        p.result.version_text = text.data();
    conn_close(p.conn);
    p.conn = nullptr;
    p.result.finished = true;
    p.phase = Phase::Done;
}

int pending_socket_error(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}

bool set_blocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The connection is made: send the request; the reply is awaited in the loop.
void begin_request(Probe& p, Connection* c, const ProbeWaits& waits, Clock::time_point now) {
    close_attempts(p, c);
    if (!set_blocking(c->socket)) {
        conn_close(c);
        fail_open(p, kNetErrBadConn);
        return;
    }
    p.result.opened = true;
    if (!send_code_request(c, kReqVersion)) { // closes c
        p.result.version = -2;
        p.result.finished = true;
        p.phase = Phase::Done;
        return;
    }
    p.conn = c;
    p.phase = Phase::Receiving;
    p.read_deadline = after_ms(now, waits.first_byte_ms);
}

// Starts an attempt to every member in order; one that connects at once ends the starting.
void start_probe(Probe& p, const ServerEntry* entry, const ProbeWaits& waits,
                 Clock::time_point now) {
    if (!entry || entry->member_count < 1) {
        fail_open(p, kNetOk);
        return;
    }
    p.count = std::min(entry->member_count, kMaxGroupMembers);
    int last_error = kNetOk;
    Connection* winner = nullptr;
    bool pending = false;
    for (int i = 0; i < p.count && !winner; ++i) {
        p.attempts[i] = conn_start(entry->members[i], i);
        if (!p.attempts[i])
            last_error = net_take_error();
        else if (p.attempts[i]->state == 0)
            winner = p.attempts[i];
        else
            pending = true;
    }
    if (winner) {
        begin_request(p, winner, waits, now);
    } else if (!pending) {
        fail_open(p, last_error);
    } else {
        p.phase = Phase::Connecting;
        p.start = p.wait_start = now;
        p.remaining = waits.connect;
    }
}

bool pending(const Connection* a) {
    return a && a->state == -1 && a->socket != -1;
}

// The attempts whose sockets reported, in member order, as one open_server wait after another.
void on_connect_events(Probe& p, const short* revents, const ProbeWaits& waits,
                       Clock::time_point now) {
    for (int i = 0; i < p.count; ++i) {
        Connection* a = p.attempts[i];
        if (!pending(a) || !revents[i])
            continue;
        a->connect_error = pending_socket_error(a->socket);
        bool failed = (revents[i] & (POLLERR | POLLHUP | POLLNVAL)) || a->connect_error;
        if (!failed) {
            a->state = 0;
            begin_request(p, a, waits, now);
            return;
        }
        a->state = -2;
        // A failure restarts the wait with what is left of the total, counted in whole seconds.
        p.wait_start = now;
        if (waits.connect >= 0) {
            p.remaining = waits.connect - std::floor(seconds_between(p.start, now));
            if (p.remaining < 0) {
                fail_open(p, kNetErrConnect);
                return;
            }
        }
    }
    if (std::none_of(p.attempts, p.attempts + p.count, pending))
        fail_open(p, kNetErrBadConn);
}

// Reads what has arrived of the framed reply; each wait is that of conn_recv.
void on_reply_event(Probe& p, const ProbeWaits& waits, Clock::time_point now) {
    unsigned char* dst = p.in_payload ? p.payload.data() : p.prefix;
    size_t want = p.in_payload ? p.payload.size() : sizeof p.prefix;
    long r = recv(p.conn->socket, dst + p.got, want - p.got, MSG_DONTWAIT);
    if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (r <= 0) {
        finish_reply(p, -1);
        return;
    }
    p.got += static_cast<size_t>(r);
    if (p.got < want) {
        p.read_deadline = after_ms(now, p.in_payload ? waits.payload_ms : waits.prefix_rest_ms);
        return;
    }
    if (p.in_payload) {
        finish_reply(p, static_cast<long>(p.got));
        return;
    }
    uint32_t length = get_u32le(p.prefix);
    // Too long for the reply buffer, or too short to hold a code: no version either way.
    if (length > kVersionReplyRoom || length < 2) {
        finish_reply(p, -1);
        return;
    }
    p.in_payload = true;
    p.got = 0;
    p.payload.resize(length);
    p.read_deadline = after_ms(now, waits.payload_ms);
}

std::optional<Clock::time_point> deadline(const Probe& p) {
    if (p.phase == Phase::Receiving)
        return p.read_deadline;
    if (p.phase == Phase::Connecting && p.remaining >= 0)
        return p.wait_start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(p.remaining));
    return std::nullopt;
}

void check_timeout(Probe& p, Clock::time_point now) {
    std::optional<Clock::time_point> d = deadline(p);
    if (!d || now < *d)
        return;
    if (p.phase == Phase::Connecting)
        fail_open(p, kNetErrTimeout);
    else
        finish_reply(p, -1);
}

void abandon(Probe& p, int error) {
    if (p.phase == Phase::Connecting)
        fail_open(p, error);
    else if (p.phase == Phase::Receiving)
        finish_reply(p, -1);
}

// Known: every entry has finished, or an earlier-finished run of entries ends in one that is
// enough.
bool decided(const std::vector<Probe>& probes, const ProbeEnough& enough) {
    for (const Probe& p : probes) {
        if (!p.result.finished)
            return false;
        if (enough && enough(p.result))
            return true;
    }
    return true;
}

int poll_timeout_ms(const std::vector<Probe>& probes, Clock::time_point now) {
    std::optional<Clock::time_point> first;
    for (const Probe& p : probes)
        if (std::optional<Clock::time_point> d = deadline(p); d && (!first || *d < *first))
            first = d;
    if (!first)
        return -1;
    double ms = std::ceil(std::chrono::duration<double, std::milli>(*first - now).count());
    return ms <= 0 ? 0 : ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

struct PollSlot {
    size_t probe;
    int attempt; // -1: the reply
};

void collect(const std::vector<Probe>& probes, std::vector<pollfd>& fds,
             std::vector<PollSlot>& slots) {
    fds.clear();
    slots.clear();
    for (size_t i = 0; i < probes.size(); ++i) {
        const Probe& p = probes[i];
        if (p.phase == Phase::Receiving) {
            fds.push_back(pollfd{p.conn->socket, POLLIN, 0});
            slots.push_back({i, -1});
        }
        for (int m = 0; p.phase == Phase::Connecting && m < p.count; ++m) {
            if (pending(p.attempts[m])) {
                fds.push_back(pollfd{p.attempts[m]->socket, POLLOUT, 0});
                slots.push_back({i, m});
            }
        }
    }
}

// Hands each probe what its sockets reported, then lets it time out.
void dispatch(std::vector<Probe>& probes, const std::vector<pollfd>& fds,
              const std::vector<PollSlot>& slots, const ProbeWaits& waits, Clock::time_point now) {
    std::vector<std::array<short, kMaxGroupMembers + 1>> events(probes.size());
    for (auto& e : events)
        e.fill(0);
    for (size_t k = 0; k < fds.size(); ++k)
        events[slots[k].probe][slots[k].attempt + 1] = fds[k].revents;
    for (size_t i = 0; i < probes.size(); ++i) {
        Probe& p = probes[i];
        if (p.phase == Phase::Connecting)
            on_connect_events(p, events[i].data() + 1, waits, now);
        else if (p.phase == Phase::Receiving && events[i][0])
            on_reply_event(p, waits, now);
        check_timeout(p, now);
    }
}

} // namespace

std::vector<VersionProbe> probe_versions(const std::vector<const ServerEntry*>& entries,
                                         const ProbeEnough& enough, const ProbeWaits& waits) {
    net_init();
    std::vector<Probe> probes(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        start_probe(probes[i], entries[i], waits, Clock::now());
    std::vector<pollfd> fds;
    std::vector<PollSlot> slots;
    while (!decided(probes, enough)) {
        collect(probes, fds, slots);
        int r = poll(fds.data(), static_cast<nfds_t>(fds.size()),
                     poll_timeout_ms(probes, Clock::now()));
        if (r < 0 && errno != EINTR) {
            for (Probe& p : probes)
                abandon(p, kNetErrBadConn);
            break;
        }
        dispatch(probes, fds, slots, waits, Clock::now());
    }
    std::vector<VersionProbe> results;
    results.reserve(probes.size());
    for (Probe& p : probes) {
        close_attempts(p, nullptr);
        conn_close(p.conn);
        results.push_back(std::move(p.result));
    }
    return results;
}
