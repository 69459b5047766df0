// The stand-in's event loop: many connections at once on one thread, one request each.
#pragma once

#include "ravodu/ravodu_log.h"
#include "ravodu/replies.h"

#include <string>

struct ServerConfig {
    std::string listen_address = "127.0.0.1";
    int port = kDefaultListenPort;  // 0: a port chosen by the system
    int request_timeout_ms = 10000; // from accept to a whole request; also a stalled reply
    size_t max_peers = 900;         // further peers wait in the accept queue
};

struct ServerState {
    ServerData data;
    std::optional<JobEndKey> key;
    ServerLog log;
};

// A listening, non-blocking socket, or -1 with `error` set. `bound_port` gets the real port.
int server_listen(const ServerConfig& config, int* bound_port, std::string* error);

// Serves until `stop_fd` becomes readable. Closes every peer, not the listening socket.
void server_run(int listen_fd, int stop_fd, ServerState& state, const ServerConfig& config);
