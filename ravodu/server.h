// The stand-in's event loop: many connections at once on one thread, one request each.
//
// What a peer may hold is bounded: at most max_peers connections at once (the descriptors the
// process may open, less a reserve, and never more than kMaxPeers); a peer that has sent nothing
// within first_bytes_wait_ms is closed, one that has not sent its whole request within
// request_timeout_ms too; and when every slot is taken, a new peer takes the slot of the peer
// that has gone longest without sending or taking a byte. A good client sends its request as
// soon as it is connected, so it is the newest and never the idlest: however many idle
// connections another program opens and reopens, it is answered at once. There is no cap per
// address: the peers of one address may be a NAT's or a terminal server's users, or the
// administrator's own machine beside a program gone astray, and a cap would shut them out
// together with it.
#pragma once

#include "ravodu/ravodu_log.h"
#include "ravodu/replies.h"

#include <cstddef>
#include <string>

// The most connections the server holds at once, and the descriptors kept for everything else
// (standard streams, log, listening socket, stop signal, reading the license data).
constexpr size_t kMaxPeers = 4096;
constexpr size_t kReservedDescriptors = 16;

struct ServerConfig {
    std::string listen_address = "127.0.0.1";
    int port = kDefaultListenPort;  // 0: a port chosen by the system
    int request_timeout_ms = 10000; // from accept to a whole request; also a stalled reply
    // From accept to the request's first byte; the shorter of this and request_timeout_ms.
    int first_bytes_wait_ms = 2000;
    size_t max_peers = kMaxPeers;
};

// The peers a process may hold with `descriptors` open files (-1: no such limit): never more
// than kMaxPeers, at least one.
size_t peer_cap(long descriptors);

struct ServerState {
    ServerData data;
    std::optional<JobEndKey> key;
    ServerLog log;
};

// A listening, non-blocking socket, or -1 with `error` set. `bound_port` gets the real port.
int server_listen(const ServerConfig& config, int* bound_port, std::string* error);

// Serves until `stop_fd` becomes readable. Closes every peer, not the listening socket.
void server_run(int listen_fd, int stop_fd, ServerState& state, const ServerConfig& config);
