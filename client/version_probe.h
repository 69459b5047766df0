// Version requests to many servers at once, from the one calling thread, on the exchange
// engine: servers that never answer cost the time of one wait together instead of one wait each.
#pragma once

#include "client/exchange_engine.h"
#include "client/server_list.h"

#include <functional>
#include <string>
#include <vector>

// The waits of one probe: those of open_server and of receiving the version reply.
using ProbeWaits = ExchangeWaits;

// One entry's answer, the same a probe of that entry alone would give.
struct VersionProbe {
    bool finished = false;        // false: probing ended before this entry was done
    bool opened = false;          // a connection was made and the request was tried
    NetError open_error = kNetOk; // without a connection: the error open_server leaves
    float version = -1;           // once opened: query_server_version's result
    std::string version_text;
    ReplyEnd bound; // the reply ended at a bound of its exchange, or never began
};

using ProbeEnough = std::function<bool(const VersionProbe&)>;

// Opens every entry as open_server does without a preferred member (all members of a group
// side by side) and asks each for its version. With `enough`, probing ends as soon as the first
// entry in order whose answer satisfies it is known: every entry before it has finished, later
// ones may be left unfinished. A null entry finishes at once without a connection. Probing
// ends by `until`, when given; what has not finished then stays unfinished.
std::vector<VersionProbe> probe_versions(const std::vector<const ServerEntry*>& entries,
                                         const ProbeEnough& enough = {},
                                         const ProbeWaits& waits = {},
                                         std::optional<ExchangeClock::time_point> until = {});

// The version exchange of one entry; `reply` receives the reply, when one comes.
Exchange version_exchange(const ServerEntry* entry, std::vector<unsigned char>& reply);

// query_server_version's answer from a finished version exchange.
VersionProbe version_answer(const Exchange& x, const std::vector<unsigned char>& reply);
