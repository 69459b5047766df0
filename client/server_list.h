// The servers the client knows: single hosts and redundant groups of two or three.
#pragma once

#include <optional>
#include <string>

constexpr int kMaxServerEntries = 20;
constexpr int kMaxGroupMembers = 3;

struct ServerMember {
    std::optional<std::string> host; // absent: written "(unknown)"
    int port = 0;                    // 0: the default port
};

struct ServerEntry {
    int member_count = 0; // 0 ends a list
    ServerMember members[kMaxGroupMembers];
};

// At most 20 entries, followed by an ending entry.
struct ServerList {
    ServerEntry entries[kMaxServerEntries + 1];
};
