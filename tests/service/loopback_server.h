// Asks the license server at a loopback port for its version, as the service tests check that
// a running service answers.
#pragma once

#include "client/connection.h"
#include "client/requests.h"

// The version it answers, or -1 when nothing answers there.
inline float LoopbackServerVersion(int port) {
    ServerEntry entry;
    entry.member_count = 1;
    entry.members[0].host = "127.0.0.1";
    entry.members[0].port = port;
    char text[64];
    Connection* conn = open_server(&entry, 0, 5.0, 5.0, nullptr);
    // query_server_version closes conn.
    return conn ? query_server_version(conn, text, sizeof text)
                : static_cast<float>(kVersionNoNetwork);
}
