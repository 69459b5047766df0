// Which servers /probe may ask: those of the telemetry path (--server, --discover) and those
// the patterns of --probe.allow name. Decided on the target's text alone, before any name is
// looked up or any connection opened, so a refused target tells nothing about its host.
#pragma once

#include "client/server_list.h"

#include <optional>
#include <string>
#include <vector>

// HOST:PORT, HOST:LOW-HIGH or HOST:*, the host in brackets for IPv6 ([fd00::*]:31010). A '*'
// in the host stands for any run of characters but a dot: *.lab.example names lic1.lab.example,
// not lic1.other.lab.example; 10.1.*.* names a /16. Hosts compare without regard to case.
struct ProbePattern {
    std::string host; // lower case, without brackets
    int low_port = 0;
    int high_port = 0;
};

// Nothing, with `error` set, for a text that is not such a pattern.
std::optional<ProbePattern> parse_probe_pattern(const std::string& text, std::string* error);

struct ProbeAllowList {
    std::vector<ServerMember> members; // of the servers of the telemetry path, ports filled
    std::vector<ProbePattern> patterns;
};

// Whether every member of `target` (ports filled) is a member of a server of the telemetry
// path or matches a pattern: a redundant group is asked through any of its members.
bool probe_allowed(const ProbeAllowList& allow, const ServerEntry& target);
