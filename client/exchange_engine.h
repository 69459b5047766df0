// Many request exchanges driven side by side from one poll loop on the calling thread: each
// opens its server entry (the member attempts of member_attempts.h), sends one framed request
// and reads framed replies until its handler has enough. Servers that never answer cost the
// time of one wait together instead of one wait each. open_server is one exchange that ends
// once connected.
#pragma once

#include "client/connection.h"
#include "client/member_attempts.h"
#include "client/reply_bounds.h"
#include "client/server_list.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The waits of one exchange: open_server's waits and the receiver's waits.
struct ExchangeWaits {
    double connect = 5.0; // seconds, for all members together; negative: no limit
    int first_byte_ms = kFirstByteWaitMs;
    int prefix_rest_ms = kPrefixRestWaitMs;
    int payload_ms = kPayloadWaitMs;
    double first_connect = 5.0; // seconds, for the preferred member alone
};

// Called with each reply payload; true when further replies are expected.
using ReplyHandler = std::function<bool(const unsigned char* payload, size_t length)>;

struct Exchange {
    const ServerEntry* entry = nullptr;
    int preferred = -1;                 // a member tried alone first; -1: none
    bool connect_only = false;          // ends once connected, handing over `connection`
    std::vector<unsigned char> request; // the payload; the length prefix is added
    size_t capacity = 0;                // the longest reply payload accepted
    ReplyHandler on_reply;
    // The records the handler may keep (replies it wants more after; 0: no cap) and the bound
    // it is, for the message past it.
    size_t max_records = 0;
    ReplyBreach records_breach = ReplyBreach::None;

    // The outcome.
    bool finished = false;            // false: the run ended before this exchange did
    bool opened = false;              // a connection was made
    int chosen = -1;                  // the member connected to
    Connection* connection = nullptr; // connect_only: non-blocking still, the caller's to close
    NetError open_error = kNetOk;     // without a connection: the error open_server leaves
    bool sent = false;
    NetError end_error = kNetOk; // how the replies ended: kNetOk the handler had enough
    ReplyEnd bound;              // past a bound of exchange_bounds.h, or without any answer: why
    int replies = 0;
    size_t records = 0;                          // replies after which the handler wanted more
    std::chrono::steady_clock::time_point ended; // when it finished
};

// Asked after every round of events; true ends the run at once.
using ExchangesDone = std::function<bool(const std::vector<Exchange>&)>;

using ExchangeClock = std::chrono::steady_clock;

// Runs the exchanges until every one has finished, `done` says enough or `deadline` passes.
// Each exchange's request and reply together have at most kExchangeDeadlineMs, its reply the
// caps of exchange_bounds.h; past one it ends with that bound in `bound`.
// Whatever is unfinished then is closed and left with `finished` false. A null entry finishes
// at once without a connection.
void run_exchanges(std::vector<Exchange>& exchanges, const ExchangeWaits& waits = {},
                   std::optional<ExchangeClock::time_point> deadline = std::nullopt,
                   const ExchangesDone& done = {});

// A request payload that is its message code alone.
std::vector<unsigned char> code_request(uint16_t code);
