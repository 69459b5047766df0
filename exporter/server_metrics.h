// The metrics of the servers one scrape asked.
#pragma once

#include "exporter/exposition.h"
#include "exporter/server_sample.h"

#include <vector>

// Every family, in a fixed order. With `server_label` each series carries server="TEXT" (the
// servers of /metrics); a /probe answer leaves it to Prometheus's instance label. `users`
// adds the series per user and host.
std::vector<MetricFamily> server_families(const std::vector<ServerSample>& samples,
                                          bool server_label, bool users);

// The server counts as supported from this version on.
constexpr float kSupportedVersion = 1.22f;
