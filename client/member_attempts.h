// The connection attempts to the members of one server entry: the preferred member alone
// first when one is named, then every member side by side, the first to connect winning. The
// sockets are watched by the caller's poll loop (the exchange engine's); the waits of opening
// a server and the last-error codes they leave are decided here alone.
#pragma once

#include "client/connection.h"
#include "client/server_list.h"

#include <chrono>
#include <optional>

// Seconds; negative: no limit.
struct OpenWaits {
    double first = 5.0; // for the preferred member alone
    double total = 5.0; // for all members together
};

enum class AttemptsState { Pending, Connected, Failed };

using AttemptsClock = std::chrono::steady_clock;

struct MemberAttempts {
    AttemptsState state = AttemptsState::Failed;
    const ServerEntry* entry = nullptr;
    int count = 0;      // members tried, at most kMaxGroupMembers
    int preferred = -1; // >= 0 while that member is tried alone
    OpenWaits waits;
    Connection* attempts[kMaxGroupMembers] = {}; // by member
    AttemptsClock::time_point start;             // when the attempts to all were started
    AttemptsClock::time_point wait_start;        // when the current wait began
    double remaining = 0;                        // its length; negative: no limit
    Connection* winner = nullptr;                // Connected: non-blocking still
    NetError error = kNetOk;                     // Failed: the last error it leaves
};

// Starts the attempts. A null entry or one without members fails with kNetOk.
void attempts_begin(MemberAttempts& a, const ServerEntry* entry, int preferred, OpenWaits waits,
                    AttemptsClock::time_point now);

// The attempt's socket is to be watched for POLLOUT.
bool attempt_pending(const Connection* c);

// What the poll reported for each member's socket (0 where nothing or not watched). Attempts
// complete in member order, as one wait after another would see them.
void attempts_on_events(MemberAttempts& a, const short* revents, AttemptsClock::time_point now);

// When the current wait ends; none without a limit or once decided.
std::optional<AttemptsClock::time_point> attempts_deadline(const MemberAttempts& a);

// Ends the current wait when its deadline has passed.
void attempts_check_timeout(MemberAttempts& a, AttemptsClock::time_point now);

// The wait itself failed (not interrupted).
void attempts_wait_failed(MemberAttempts& a, AttemptsClock::time_point now);

// Closes every attempt but the winner.
void attempts_close(MemberAttempts& a);
