// What one scrape learns of each server: its version, jobs and vendor list, asked for all
// servers side by side on the exchange engine.
#pragma once

#include "client/exchange_engine.h"
#include "client/list_exchanges.h"
#include "client/version_probe.h"

#include <optional>
#include <string>
#include <vector>

// A server text as the program's text field takes it: exactly one entry.
struct Target {
    std::string text;
    ServerEntry entry;
};

// Nothing, with `error` set to the program's message ("Invalid server string", "Too many
// servers specified"), when the text does not name one server. Safe from any thread.
std::optional<Target> parse_target(const std::string& text, std::string* error);

struct ServerSample {
    std::string server;
    VersionProbe version;
    bool running_ok = false; // each list ended as the server ends a list
    bool waiting_ok = false;
    bool vendors_ok = false;
    std::vector<JobRecord> running;
    std::vector<JobRecord> waiting;
    std::vector<VendorMessage> vendors;
    double seconds = 0; // from the start of the scrape to the last answer
};

// Every request answered in full.
bool sample_up(const ServerSample& s);

// Asks every target for its version, running and waiting jobs and vendor list, all at once;
// what has not answered by `deadline` counts as failed.
std::vector<ServerSample> sample_servers(const std::vector<Target>& targets,
                                         ExchangeClock::time_point deadline);
