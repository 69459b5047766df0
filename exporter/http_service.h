// The exporter's HTTP side: the landing page, its own and the configured servers' metrics,
// and /probe for Prometheus's multi-target pattern.
#pragma once

#include "exporter/options.h"
#include "exporter/probe_allow.h"
#include "exporter/server_sample.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

struct ExporterSetup {
    ExporterOptions options;
    std::vector<Target> targets; // the servers of the telemetry path
    ProbeAllowList probe_allow;  // what /probe may ask: those servers and --probe.allow
};

// The allow-list of /probe from the servers of the telemetry path and --probe.allow.
ProbeAllowList probe_allow_list(const ExporterSetup& setup);

struct ExporterCounters {
    std::atomic<uint64_t> metrics_scrapes{0};
    std::atomic<uint64_t> probes{0};
    std::atomic<uint64_t> failed_requests{0}; // answered with a 4xx or 5xx status
    std::atomic<int> probes_running{0};
};

// The scrape time-out: the flag, shortened to leave Prometheus's own time-out (the header
// X-Prometheus-Scrape-Timeout-Seconds) room for the answer.
double scrape_seconds(double flag, const std::string& header);

void install_routes(httplib::Server& server, const ExporterSetup& setup,
                    ExporterCounters& counters);
