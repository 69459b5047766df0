// The exporter's command line, in the manner of Prometheus exporters: --flag VALUE or
// --flag=VALUE.
#pragma once

#include "exporter/probe_allow.h"

#include <optional>
#include <string>
#include <vector>

// Not among Prometheus's default port allocations as far as they were known when chosen.
constexpr int kDefaultExporterPort = 9743;

struct ExporterOptions {
    // Loopback: Prometheus on another machine needs --web.listen-address=:9743.
    std::string listen_address = "127.0.0.1:" + std::to_string(kDefaultExporterPort);
    std::string telemetry_path = "/metrics";
    std::vector<std::string> servers; // --server, in order
    bool discover = false;
    std::vector<ProbePattern> probe_allow; // --probe.allow, beside the servers above
    bool users = false;                    // --collector.users
    double scrape_timeout = 10;            // seconds
    bool help = false;
    bool version = false;
    bool install_service = false;   // Windows
    bool uninstall_service = false; // Windows
};

// Nothing, with `error` set, for an unknown flag, a missing or bad value.
std::optional<ExporterOptions> parse_exporter_options(const std::vector<std::string>& args,
                                                      std::string* error);

const char* exporter_usage();

// The arguments the installed service runs with: those after the program's name, less
// --install-service.
std::vector<std::string> service_arguments(const std::vector<std::string>& args);

struct ListenAddress {
    std::string host; // empty: every interface
    int port = 0;
};

// "host:port", ":port" or "[v6]:port".
std::optional<ListenAddress> parse_listen_address(const std::string& text);

// Seconds from "10", "2.5s", "500ms" or "1m"; nothing unless positive and finite.
std::optional<double> parse_duration(const std::string& text);
