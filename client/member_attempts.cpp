/*
 * Connects to one member of a server entry without blocking, trying a preferred member alone or
 * all members side by side. After attempts_begin the caller polls the pending sockets, passes
 * their events to attempts_on_events, and then lets attempts_check_timeout compare the clock with
 * the current wait. Failure of the preferred member can restart the work with all members;
 * otherwise the outcome is settled by decide_connected or decide_failed, which close the attempts
 * that did not win. All state is in MemberAttempts, so one loop can drive many of them.
 */
#include "client/member_attempts.h"

#include "client/net_error.h"
#include "platform/socket.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

namespace {

using Clock = AttemptsClock;

// One non-blocking attempt; NULL, with the last error set, when none could be started.
Connection* start_attempt(const ServerMember& member, int index) {
    // Checked before the cast to 16 bits below, which would turn 65537 into port 1.
    if (member.port < 1 || member.port > 65535) {
        net_set_error(kNetErrBadPort);
        return nullptr;
    }
    int fd = platform_tcp_socket(true);
    if (fd < 0) {
        net_set_error(kNetErrBadConn);
        return nullptr;
    }
    std::optional<in_addr> addr = resolve_host(member.host ? member.host->c_str() : nullptr);
    if (!addr) {
        platform_close_socket(fd);
        return nullptr;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(member.port));
    sa.sin_addr = *addr;
    int r = platform_connect(fd, sa);
    // EINPROGRESS is the normal answer of a non-blocking connect; the result comes later as a poll
    // event.
    if (r != 0 && errno != EINPROGRESS) {
        net_set_error(kNetErrConnect);
        platform_close_socket(fd);
        return nullptr;
    }
    auto* c = new (std::nothrow) Connection;
    if (!c) {
        net_set_error(kNetErrNoMemory);
        platform_close_socket(fd);
        return nullptr;
    }
    c->socket = fd;
    c->member = index;
    // 0 means connected and -1 still pending; attempts_on_events sets -2 for a failed attempt.
    c->state = r == 0 ? 0 : -1;
    if (r != 0)
        net_set_error(kNetErrPending);
    return c;
}

void decide_failed(MemberAttempts& a, NetError error) {
    attempts_close(a);
    a.state = AttemptsState::Failed;
    a.error = error;
}

void decide_connected(MemberAttempts& a, Connection* c) {
    // The winner has to be set before attempts_close, which spares only that connection.
    a.winner = c;
    attempts_close(a);
    a.state = AttemptsState::Connected;
}

// Every member in order; one that connects at once ends the starting.
void begin_all(MemberAttempts& a, Clock::time_point now) {
    // Without a pending attempt the error of the last start is the one reported.
    NetError last_error = kNetOk;
    bool pending = false;
    for (int i = 0; i < a.count; ++i) {
        Connection* c = start_attempt(a.entry->members[i], i);
        a.attempts[i] = c;
        if (!c) {
            last_error = net_take_error();
        } else if (c->state == 0) {
            decide_connected(a, c);
            return;
        } else {
            pending = true;
        }
    }
    if (!pending) {
        decide_failed(a, last_error);
        return;
    }
    a.state = AttemptsState::Pending;
    // `start` stays fixed for the total wait, while member_failed moves `wait_start` at each
    // failure.
    a.start = a.wait_start = now;
    a.remaining = a.waits.total;
}

// The preferred member alone gets one wait; after it the others are tried too, unless it is
// the only member or the total wait has no limit.
void preferred_failed(MemberAttempts& a, NetError error, Clock::time_point now) {
    attempts_close(a);
    // With -1 the next end of a wait is final instead of leading back here. begin_all then tries
    // the preferred member again along with the others.
    a.preferred = -1;
    if (a.count == 1 || a.waits.total < 0)
        decide_failed(a, error);
    else
        begin_all(a, now);
}

double whole_seconds(Clock::duration d) {
    return std::floor(std::chrono::duration<double>(d).count());
}

// A failure starts a new wait with what is left of the total, counted in whole seconds.
void member_failed(MemberAttempts& a, Clock::time_point now) {
    a.wait_start = now;
    if (a.waits.total < 0)
        return;
    // With a total of 5 seconds, a failure after 2.7 counts as 2 and leaves 3, so the new wait
    // ends 5.7 seconds after the start. A remainder of exactly 0 is not yet a failure here; the
    // deadline is then `now`, and the next timeout check ends the wait.
    a.remaining = a.waits.total - whole_seconds(now - a.start);
    if (a.remaining < 0)
        decide_failed(a, kNetErrConnect);
}

void end_wait(MemberAttempts& a, NetError error, Clock::time_point now) {
    if (a.preferred >= 0)
        preferred_failed(a, error, now);
    else
        decide_failed(a, error);
}

} // namespace

void attempts_begin(MemberAttempts& a, const ServerEntry* entry, int preferred, OpenWaits waits,
                    Clock::time_point now) {
    a.entry = entry;
    a.waits = waits;
    if (!entry || entry->member_count < 1) {
        // No entry or no members fails with kNetOk, as no attempt was made that could give an
        // error.
        decide_failed(a, kNetOk);
        return;
    }
    a.count = std::min(entry->member_count, kMaxGroupMembers);
    if (preferred < 0) {
        begin_all(a, now);
        return;
    }
    // An index past the end falls back to the last member: 7 of 3 members becomes 2.
    a.preferred = std::min(preferred, a.count - 1);
    Connection* c = start_attempt(entry->members[a.preferred], a.preferred);
    a.attempts[a.preferred] = c;
    if (!c) {
        preferred_failed(a, net_take_error(), now);
    } else if (c->state == 0) {
        decide_connected(a, c);
    } else {
        a.state = AttemptsState::Pending;
        a.wait_start = now;
        a.remaining = waits.first;
    }
}

bool attempt_pending(const Connection* c) {
    return c && c->state == -1 && c->socket != -1;
}

void attempts_on_events(MemberAttempts& a, const short* revents, Clock::time_point now) {
    // The state is tested on each turn because member_failed may settle the outcome and empty the
    // slots.
    for (int i = 0; i < a.count && a.state == AttemptsState::Pending; ++i) {
        Connection* c = a.attempts[i];
        if (!attempt_pending(c) || !revents[i])
            continue;
        c->connect_error = platform_socket_error(c->socket);
        // Writability alone does not prove a connection: a refused connect wakes the poll too, so
        // both the event flags and the socket's error must be clear.
        if (!(revents[i] & (POLLERR | POLLHUP | POLLNVAL)) && !c->connect_error) {
            c->state = 0;
            decide_connected(a, c);
            return;
        }
        c->state = -2;
        if (a.preferred >= 0) {
            preferred_failed(a, kNetErrConnect, now);
            return;
        }
        member_failed(a, now);
    }
    // Failed attempts keep their slots until the close, so the test is for pending ones, not for
    // empty slots.
    if (a.state == AttemptsState::Pending &&
        std::none_of(a.attempts, a.attempts + a.count, attempt_pending))
        decide_failed(a, kNetErrBadConn);
}

std::optional<Clock::time_point> attempts_deadline(const MemberAttempts& a) {
    // A negative remainder means no limit, so there is no deadline to report.
    if (a.state != AttemptsState::Pending || a.remaining < 0)
        return std::nullopt;
    return a.wait_start +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(a.remaining));
}

void attempts_check_timeout(MemberAttempts& a, Clock::time_point now) {
    if (std::optional<Clock::time_point> d = attempts_deadline(a); d && now >= *d)
        end_wait(a, kNetErrTimeout, now);
}

void attempts_wait_failed(MemberAttempts& a, Clock::time_point now) {
    if (a.state == AttemptsState::Pending)
        end_wait(a, kNetErrBadConn, now);
}

void attempts_close(MemberAttempts& a) {
    // Every slot is emptied, the winner's too, which leaves `winner` as its only holder here. A
    // repeated call therefore closes nothing twice.
    for (Connection*& c : a.attempts) {
        if (c && c != a.winner)
            conn_close(c);
        c = nullptr;
    }
}
