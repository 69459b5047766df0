// What the overview shows of many servers at once: each one up with its version, license
// summary and vendor list, or down with why, all asked side by side on the exchange engine.
#pragma once

#include "admin/servers/server_choices.h"
#include "admin/servers/server_report.h"

#include <string>
#include <vector>

struct ServerOverview {
    std::string server;
    ServerProbe probe; // a failure: the server is down
    ServerReport summary;
    VendorSummary vendors;
};

// Every text's version, summary and vendor list, asked at once; whatever has not answered by
// `until` ends with a failure saying so, so one stalled server holds no other past it.
std::vector<ServerOverview> ReadServerOverviews(const std::vector<std::string>& texts,
                                                RequestClock::time_point until);
