#include "client/exchange_engine.h"

#include "client/net_error.h"
#include "client/wire.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>

namespace {

using Clock = ExchangeClock;

enum class Phase { Connecting, Sending, Receiving, Done };

// One exchange on its way: attempts to the members, then the request and the replies.
struct Run {
    Phase phase = Phase::Done;
    int count = 0;
    Connection* attempts[kMaxGroupMembers] = {};
    Clock::time_point start;      // when the attempts were started
    Clock::time_point wait_start; // when the current connect wait began
    double remaining = 0;         // its length in seconds; negative: no limit
    Connection* conn = nullptr;   // connected
    std::vector<unsigned char> out;
    size_t sent = 0;
    unsigned char prefix[4] = {};
    bool in_payload = false;
    bool empty_wait = false; // an empty message waits once for the socket to become readable
    size_t got = 0;          // bytes of the prefix, then of the payload
    std::vector<unsigned char> payload;
    Clock::time_point io_deadline;
    int io_error = 0; // the error when io_deadline passes
};

Clock::time_point after_ms(Clock::time_point t, int ms) {
    return t + std::chrono::milliseconds(ms);
}

void close_attempts(Run& r, const Connection* keep) {
    for (Connection*& a : r.attempts) {
        if (a && a != keep)
            conn_close(a);
        a = nullptr;
    }
}

void fail_open(Run& r, Exchange& x, int error) {
    close_attempts(r, nullptr);
    x.finished = true;
    x.ended = Clock::now();
    x.open_error = error;
    r.phase = Phase::Done;
}

void end_exchange(Run& r, Exchange& x, int error) {
    conn_close(r.conn);
    r.conn = nullptr;
    r.payload = {};
    x.end_error = error;
    x.finished = true;
    x.ended = Clock::now();
    r.phase = Phase::Done;
}

void arm_send(Run& r, const ExchangeWaits& w, Clock::time_point now) {
    r.io_deadline = after_ms(now, w.payload_ms);
    r.io_error = kNetErrSend;
}

// The wait for what the receiver expects next, as conn_recv waits for it.
void arm_receive(Run& r, const ExchangeWaits& w, Clock::time_point now) {
    if (r.in_payload || r.empty_wait) {
        r.io_deadline = after_ms(now, w.payload_ms);
        r.io_error = kNetErrRecv;
    } else if (r.got > 0) {
        r.io_deadline = after_ms(now, w.prefix_rest_ms);
        r.io_error = kNetErrTooLong;
    } else {
        r.io_deadline = after_ms(now, w.first_byte_ms);
        r.io_error = kNetErrTimeout;
    }
}

// Sends what the socket takes now; the rest waits for it to become writable.
void push_request(Run& r, Exchange& x, const ExchangeWaits& w, Clock::time_point now) {
    while (r.sent < r.out.size()) {
        long n = platform_send(r.conn->socket, r.out.data() + r.sent, r.out.size() - r.sent, true);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            r.phase = Phase::Sending;
            arm_send(r, w, now);
            return;
        }
        if (n < 0) {
            end_exchange(r, x, kNetErrSend);
            return;
        }
        r.sent += static_cast<size_t>(n);
    }
    x.sent = true;
    r.out = {};
    r.phase = Phase::Receiving;
    arm_receive(r, w, now);
}

// The connection is made: the other attempts go and the request leaves.
void begin_request(Run& r, Exchange& x, Connection* c, const ExchangeWaits& w,
                   Clock::time_point now) {
    close_attempts(r, c);
    x.opened = true;
    x.chosen = c->member;
    r.conn = c;
    r.out.resize(4 + x.request.size());
    put_u32le(static_cast<uint32_t>(x.request.size()), r.out.data());
    std::copy(x.request.begin(), x.request.end(), r.out.begin() + 4);
    push_request(r, x, w, now);
}

// The engine reads into buffers of its own: the connection's read-ahead is given back.
Connection* start_attempt(const ServerMember& member, int index) {
    Connection* c = conn_start(member, index);
    if (c) {
        c->in.reset();
        c->in_size = c->in_pos = c->in_end = 0;
    }
    return c;
}

// Starts an attempt to every member in order; one that connects at once ends the starting.
void start_run(Run& r, Exchange& x, const ExchangeWaits& w, Clock::time_point now) {
    const ServerEntry* entry = x.entry;
    if (!entry || entry->member_count < 1) {
        fail_open(r, x, kNetOk);
        return;
    }
    r.count = std::min(entry->member_count, kMaxGroupMembers);
    int last_error = kNetOk;
    Connection* winner = nullptr;
    bool pending = false;
    for (int i = 0; i < r.count && !winner; ++i) {
        r.attempts[i] = start_attempt(entry->members[i], i);
        if (!r.attempts[i])
            last_error = net_take_error();
        else if (r.attempts[i]->state == 0)
            winner = r.attempts[i];
        else
            pending = true;
    }
    if (winner) {
        begin_request(r, x, winner, w, now);
    } else if (!pending) {
        fail_open(r, x, last_error);
    } else {
        r.phase = Phase::Connecting;
        r.start = r.wait_start = now;
        r.remaining = w.connect;
    }
}

bool pending(const Connection* a) {
    return a && a->state == -1 && a->socket != -1;
}

// The attempts whose sockets reported, in member order, as one open_server wait after another.
void on_connect_events(Run& r, Exchange& x, const short* revents, const ExchangeWaits& w,
                       Clock::time_point now) {
    for (int i = 0; i < r.count; ++i) {
        Connection* a = r.attempts[i];
        if (!pending(a) || !revents[i])
            continue;
        a->connect_error = platform_socket_error(a->socket);
        bool failed = (revents[i] & (POLLERR | POLLHUP | POLLNVAL)) || a->connect_error;
        if (!failed) {
            a->state = 0;
            begin_request(r, x, a, w, now);
            return;
        }
        a->state = -2;
        // A failure restarts the wait with what is left of the total, counted in whole seconds.
        r.wait_start = now;
        if (w.connect >= 0) {
            r.remaining =
                w.connect - std::floor(std::chrono::duration<double>(now - r.start).count());
            if (r.remaining < 0) {
                fail_open(r, x, kNetErrConnect);
                return;
            }
        }
    }
    if (std::none_of(r.attempts, r.attempts + r.count, pending))
        fail_open(r, x, kNetErrBadConn);
}

// Hands one whole message to the handler; false when the exchange ended.
bool deliver(Run& r, Exchange& x, const unsigned char* data, size_t n) {
    ++x.replies;
    if (!x.on_reply || !x.on_reply(data, n)) {
        end_exchange(r, x, kNetOk);
        return false;
    }
    r.in_payload = false;
    r.got = 0;
    return true;
}

// A complete prefix: the payload follows, or an empty message waits for readability.
bool take_prefix(Run& r, Exchange& x) {
    uint32_t length = get_u32le(r.prefix);
    if (length > x.capacity) {
        end_exchange(r, x, kNetErrTooLong);
        return false;
    }
    r.got = 0;
    if (length == 0) {
        r.empty_wait = true;
        return false;
    }
    r.in_payload = true;
    r.payload.resize(length);
    return true;
}

// Reads whatever has arrived, message after message, without waiting.
void on_readable(Run& r, Exchange& x, const ExchangeWaits& w, Clock::time_point now) {
    if (r.empty_wait) {
        r.empty_wait = false;
        if (!deliver(r, x, nullptr, 0))
            return;
    }
    for (;;) {
        unsigned char* dst = r.in_payload ? r.payload.data() : r.prefix;
        size_t want = r.in_payload ? r.payload.size() : sizeof r.prefix;
        long n = platform_recv(r.conn->socket, dst + r.got, want - r.got, true);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            end_exchange(r, x, n == 0 ? kNetErrClosed : kNetErrRecv);
            return;
        }
        r.got += static_cast<size_t>(n);
        if (r.got < want)
            continue;
        if (!r.in_payload) {
            if (!take_prefix(r, x))
                break;
            continue;
        }
        if (!deliver(r, x, r.payload.data(), r.payload.size()))
            return;
    }
    if (r.phase == Phase::Receiving)
        arm_receive(r, w, now);
}

std::optional<Clock::time_point> deadline(const Run& r) {
    if (r.phase == Phase::Receiving || r.phase == Phase::Sending)
        return r.io_deadline;
    if (r.phase == Phase::Connecting && r.remaining >= 0)
        return r.wait_start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(r.remaining));
    return std::nullopt;
}

void check_timeout(Run& r, Exchange& x, Clock::time_point now) {
    std::optional<Clock::time_point> d = deadline(r);
    if (!d || now < *d)
        return;
    if (r.phase == Phase::Connecting)
        fail_open(r, x, kNetErrTimeout);
    else
        end_exchange(r, x, r.io_error);
}

// Closes an exchange the run leaves behind: it stays unfinished.
void abandon(Run& r) {
    close_attempts(r, nullptr);
    conn_close(r.conn);
    r.conn = nullptr;
    r.phase = Phase::Done;
}

struct PollSlot {
    size_t run;
    int attempt; // -1: the connected socket
};

void collect(const std::vector<Run>& runs, std::vector<PlatformPollFd>& fds,
             std::vector<PollSlot>& slots) {
    fds.clear();
    slots.clear();
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        if (r.phase == Phase::Receiving || r.phase == Phase::Sending) {
            short events = r.phase == Phase::Sending ? POLLOUT : POLLIN;
            fds.push_back(platform_poll_entry(r.conn->socket, events));
            slots.push_back({i, -1});
        }
        for (int m = 0; r.phase == Phase::Connecting && m < r.count; ++m) {
            if (pending(r.attempts[m])) {
                fds.push_back(platform_poll_entry(r.attempts[m]->socket, POLLOUT));
                slots.push_back({i, m});
            }
        }
    }
}

int poll_timeout_ms(const std::vector<Run>& runs, std::optional<Clock::time_point> first,
                    Clock::time_point now) {
    for (const Run& r : runs)
        if (std::optional<Clock::time_point> d = deadline(r); d && (!first || *d < *first))
            first = d;
    if (!first)
        return -1;
    double ms = std::ceil(std::chrono::duration<double, std::milli>(*first - now).count());
    return ms <= 0 ? 0 : ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// What one socket reported, for one run: the connected socket first, then each attempt.
using RunEvents = std::array<short, kMaxGroupMembers + 1>;

void dispatch_one(Run& r, Exchange& x, const RunEvents& ev, const ExchangeWaits& w,
                  Clock::time_point now) {
    if (r.phase == Phase::Connecting)
        on_connect_events(r, x, ev.data() + 1, w, now);
    else if (r.phase == Phase::Sending && ev[0])
        push_request(r, x, w, now);
    else if (r.phase == Phase::Receiving && ev[0])
        on_readable(r, x, w, now);
    check_timeout(r, x, now);
}

void dispatch(std::vector<Run>& runs, std::vector<Exchange>& xs,
              const std::vector<PlatformPollFd>& fds, const std::vector<PollSlot>& slots,
              const ExchangeWaits& w, Clock::time_point now) {
    std::vector<RunEvents> events(runs.size(), RunEvents{});
    for (size_t k = 0; k < fds.size(); ++k)
        events[slots[k].run][slots[k].attempt + 1] = fds[k].revents;
    for (size_t i = 0; i < runs.size(); ++i)
        if (runs[i].phase != Phase::Done)
            dispatch_one(runs[i], xs[i], events[i], w, now);
}

bool all_done(const std::vector<Run>& runs) {
    return std::all_of(runs.begin(), runs.end(),
                       [](const Run& r) { return r.phase == Phase::Done; });
}

} // namespace

void run_exchanges(std::vector<Exchange>& xs, const ExchangeWaits& w,
                   std::optional<Clock::time_point> until, const ExchangesDone& done) {
    net_init();
    std::vector<Run> runs(xs.size());
    for (size_t i = 0; i < xs.size(); ++i)
        start_run(runs[i], xs[i], w, Clock::now());
    std::vector<PlatformPollFd> fds;
    std::vector<PollSlot> slots;
    while (!all_done(runs) && !(done && done(xs))) {
        Clock::time_point now = Clock::now();
        if (until && now >= *until)
            break;
        collect(runs, fds, slots);
        int n = platform_poll(fds.data(), fds.size(), poll_timeout_ms(runs, until, now));
        if (n < 0 && errno != EINTR) {
            // The wait itself failed: nothing more can be learned.
            for (size_t i = 0; i < runs.size(); ++i)
                if (runs[i].phase == Phase::Connecting)
                    fail_open(runs[i], xs[i], kNetErrBadConn);
                else if (runs[i].phase != Phase::Done)
                    end_exchange(runs[i], xs[i], kNetErrBadConn);
            break;
        }
        dispatch(runs, xs, fds, slots, w, Clock::now());
    }
    for (Run& r : runs)
        abandon(r);
}

std::vector<unsigned char> code_request(uint16_t code) {
    std::vector<unsigned char> payload(2);
    put_u16le(code, payload.data());
    return payload;
}
