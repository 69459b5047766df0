#include "client/exchange_engine.h"

#include "client/exchange_bounds.h"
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
    MemberAttempts open;
    Connection* conn = nullptr; // connected
    std::vector<unsigned char> out;
    size_t sent = 0;
    unsigned char prefix[4] = {};
    bool in_payload = false;
    bool empty_wait = false; // an empty message waits once for the socket to become readable
    size_t got = 0;          // bytes of the prefix, then of the payload
    std::vector<unsigned char> payload;
    Clock::time_point io_deadline;
    NetError io_error = kNetOk; // the error when io_deadline passes
    // The exchange's own bounds, from the moment it is connected.
    Clock::time_point start;
    Clock::time_point deadline;
    size_t reply_bytes = 0; // whole messages, length prefixes included
    size_t received = 0;    // bytes from the socket
};

// What one exchange reads in one round before the others have their turn.
constexpr size_t kRoundBytes = 262144;

Clock::time_point after_ms(Clock::time_point t, int ms) {
    return t + std::chrono::milliseconds(ms);
}

void fail_open(Run& r, Exchange& x, NetError error) {
    x.finished = true;
    x.ended = Clock::now();
    x.open_error = error;
    r.phase = Phase::Done;
}

void end_exchange(Run& r, Exchange& x, NetError error) {
    conn_close(r.conn);
    r.conn = nullptr;
    r.payload = {};
    x.end_error = error;
    x.finished = true;
    x.ended = Clock::now();
    r.phase = Phase::Done;
}

// A wait of `ms` for the next step, which ends with `error`, unless the exchange's deadline
// comes first.
void arm(Run& r, Clock::time_point now, int ms, NetError error) {
    r.io_deadline = after_ms(now, ms);
    r.io_error = error;
    if (r.deadline < r.io_deadline) {
        r.io_deadline = r.deadline;
        r.io_error = kNetErrDeadline;
    }
}

void arm_send(Run& r, const ExchangeWaits& w, Clock::time_point now) {
    arm(r, now, w.payload_ms, kNetErrSend);
}

int64_t ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Ends the exchange at a bound; `end.breach` None with the deadline's error: the deadline.
void end_at_bound(Run& r, Exchange& x, NetError error, ReplyEnd end) {
    x.bound = end;
    end_exchange(r, x, error);
}

void end_at_deadline(Run& r, Exchange& x) {
    uint64_t seconds = whole_seconds(ms_between(r.start, r.deadline));
    end_at_bound(r, x, kNetErrDeadline,
                 {r.received ? ReplyBreach::Deadline : ReplyBreach::NoAnswer, seconds, 0});
}

// The wait for what the receiver expects next, as conn_recv waits for it.
void arm_receive(Run& r, const ExchangeWaits& w, Clock::time_point now) {
    if (r.in_payload || r.empty_wait)
        arm(r, now, w.payload_ms, kPayloadCodes.timed_out);
    else if (r.got > 0)
        arm(r, now, w.prefix_rest_ms, kPrefixRestCodes.timed_out);
    else
        arm(r, now, w.first_byte_ms, kFirstByteCodes.timed_out);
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

// The connection is made: the request leaves, or the caller takes the connection.
void begin_request(Run& r, Exchange& x, Connection* c, const ExchangeWaits& w,
                   Clock::time_point now) {
    x.opened = true;
    x.chosen = c->member;
    if (x.connect_only) {
        x.connection = c;
        x.finished = true;
        x.ended = now;
        r.phase = Phase::Done;
        return;
    }
    r.conn = c;
    r.start = now;
    r.deadline = after_ms(now, kExchangeDeadlineMs);
    r.out.resize(4 + x.request.size());
    put_u32le(static_cast<uint32_t>(x.request.size()), r.out.data());
    std::copy(x.request.begin(), x.request.end(), r.out.begin() + 4);
    push_request(r, x, w, now);
}

// Connected or failed: the exchange goes on to its request or ends.
void after_attempts(Run& r, Exchange& x, const ExchangeWaits& w, Clock::time_point now) {
    if (r.open.state == AttemptsState::Connected)
        begin_request(r, x, r.open.winner, w, now);
    else if (r.open.state == AttemptsState::Failed)
        fail_open(r, x, r.open.error);
}

void start_run(Run& r, Exchange& x, const ExchangeWaits& w, Clock::time_point now) {
    r.phase = Phase::Connecting;
    attempts_begin(r.open, x.entry, x.preferred, OpenWaits{w.first_connect, w.connect}, now);
    after_attempts(r, x, w, now);
}

// Hands one whole message to the handler; false when the exchange ended.
bool deliver(Run& r, Exchange& x, const unsigned char* data, size_t n) {
    ++x.replies;
    if (!x.on_reply || !x.on_reply(data, n)) {
        end_exchange(r, x, kNetOk);
        return false;
    }
    if (x.max_records && ++x.records > x.max_records) {
        end_at_bound(r, x, kNetErrTooMuch, {x.records_breach, 0, x.max_records});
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
        end_at_bound(r, x, kNetErrTooLong, {ReplyBreach::LongMessage, length, x.capacity});
        return false;
    }
    if (static_cast<size_t>(x.replies) >= kMaxReplyMessages) {
        end_at_bound(r, x, kNetErrTooMuch, {ReplyBreach::Messages, 0, kMaxReplyMessages});
        return false;
    }
    r.reply_bytes += 4 + size_t{length};
    if (r.reply_bytes > kMaxReplyBytes) {
        end_at_bound(r, x, kNetErrTooMuch, {ReplyBreach::Bytes, 0, kMaxReplyBytes});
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

// Reads what has arrived, message after message, without waiting: until the socket is empty,
// a round's share is read, or a bound of the exchange is passed.
void on_readable(Run& r, Exchange& x, const ExchangeWaits& w, Clock::time_point now) {
    if (r.empty_wait) {
        r.empty_wait = false;
        if (!deliver(r, x, nullptr, 0))
            return;
    }
    for (size_t round = 0; round < kRoundBytes;) {
        if (Clock::now() >= r.deadline) {
            end_at_deadline(r, x);
            return;
        }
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
        r.received += static_cast<size_t>(n);
        round += static_cast<size_t>(n);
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
    if (r.phase == Phase::Connecting)
        return attempts_deadline(r.open);
    return std::nullopt;
}

void check_timeout(Run& r, Exchange& x, const ExchangeWaits& w, Clock::time_point now) {
    if (r.phase == Phase::Connecting) {
        attempts_check_timeout(r.open, now);
        after_attempts(r, x, w, now);
    } else if ((r.phase == Phase::Receiving || r.phase == Phase::Sending) && now >= r.io_deadline) {
        if (r.io_error == kNetErrDeadline)
            end_at_deadline(r, x);
        else if (r.phase == Phase::Receiving && r.received == 0)
            end_at_bound(r, x, r.io_error,
                         {ReplyBreach::NoAnswer, whole_seconds(w.first_byte_ms), 0});
        else
            end_exchange(r, x, r.io_error);
    }
}

// Closes an exchange the run leaves behind: it stays unfinished.
void abandon(Run& r) {
    attempts_close(r.open);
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
        for (int m = 0; r.phase == Phase::Connecting && m < r.open.count; ++m) {
            if (attempt_pending(r.open.attempts[m])) {
                fds.push_back(platform_poll_entry(r.open.attempts[m]->socket, POLLOUT));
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
    if (r.phase == Phase::Connecting) {
        attempts_on_events(r.open, ev.data() + 1, now);
        after_attempts(r, x, w, now);
    } else if (r.phase == Phase::Sending && ev[0])
        push_request(r, x, w, now);
    else if (r.phase == Phase::Receiving && ev[0])
        on_readable(r, x, w, now);
    check_timeout(r, x, w, now);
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

// The wait itself failed: what waits for a reply ends; a preferred member's attempt gives way
// to the attempts to all members, as after any other end of its wait.
void wait_failed(std::vector<Run>& runs, std::vector<Exchange>& xs, const ExchangeWaits& w,
                 Clock::time_point now) {
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].phase == Phase::Connecting) {
            attempts_wait_failed(runs[i].open, now);
            after_attempts(runs[i], xs[i], w, now);
        } else if (runs[i].phase != Phase::Done) {
            end_exchange(runs[i], xs[i], kNetErrBadConn);
        }
    }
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
        if (n < 0 && errno != EINTR)
            wait_failed(runs, xs, w, Clock::now());
        else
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
