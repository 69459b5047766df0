// TCP/IPv4 connections to license servers and the length-prefixed messages they carry.
#pragma once

#include "client/net_error.h"
#include "client/server_list.h"
#include "platform/socket.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Connection {
    int socket = -1;       // -1 once closed
    int state = -1;        // 0 connected; -1 connecting; -2 connect failed
    int framed = 0;        // 1: every message carries its 4-byte length
    int connect_error = 0; // the socket's pending error when the attempt completed
    int member = -1;       // index of the member this attempt goes to
    // Received bytes not yet handed out, so that a reply stream costs few system calls: given
    // to the connection open_server returns. Not zero-filled: only bytes that recv wrote are
    // ever read.
    std::unique_ptr<unsigned char[]> in;
    size_t in_size = 0;
    size_t in_pos = 0;
    size_t in_end = 0;
    // The bounds of the exchange each sent request starts (exchange_bounds.h): the latest
    // deadline a caller allows, the one in force, and what the reply has brought so far.
    std::chrono::steady_clock::time_point limit = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::time_point exchange_start{};
    size_t reply_bytes = 0;    // whole messages, length prefixes included
    size_t reply_messages = 0; // whole messages
    size_t received = 0;       // bytes from the socket since the request left
};

constexpr size_t kReadAheadSize = 262144;

// The waits of the receiver, in milliseconds. The first bytes of a reply are awaited as long as
// the rest of a message, so a server that accepts and never answers cannot hang the caller.
constexpr int kFirstByteWaitMs = 10000;
constexpr int kPrefixRestWaitMs = 3000;
constexpr int kPayloadWaitMs = 10000;

// The last-error codes of each of those waits: timed out, failed, interrupted.
struct WaitCodes {
    NetError timed_out;
    NetError failed;
    NetError interrupted; // kNetOk: none is set
};
constexpr WaitCodes kFirstByteCodes{kNetErrTimeout, kNetErrRecv, kNetOk};
constexpr WaitCodes kPrefixRestCodes{kNetErrTooLong, kNetErrTooLong, kNetErrInterrupted};
constexpr WaitCodes kPayloadCodes{kNetErrRecv, kNetErrRecv, kNetOk};

// 1 when the socket layer is ready (Winsock started), else 0.
int net_init();

// A dotted quad is converted without a lookup; other names go to the resolver. kNetErrResolve
// when it fails.
std::optional<in_addr> resolve_host(const char* name);

// The resolver's official (canonical) name of a host; nothing when it cannot be resolved.
std::optional<std::string> resolve_official_name(const char* name);

// A connected, blocking connection to one member of the entry, or NULL. Waits in seconds,
// negative: no limit; the preferred member (-1: none) is tried alone first for `first_wait`.
// Ports outside 1 to 65535 are refused with kNetErrBadPort. `chosen` changes only on success.
Connection* open_server(const ServerEntry* entry, int preferred, double first_wait,
                        double total_wait, int* chosen);

void conn_set_framed(Connection* conn, int on);

// The exchanges on this connection end by `until` at the latest (a start-up's budget); each
// sent request still has at most kExchangeDeadlineMs.
void conn_limit_deadline(Connection* conn, std::chrono::steady_clock::time_point until);

// `length` when the whole message was sent, else -1. Each send starts an exchange: its deadline,
// its reply's counts and this thread's reply end (reply_bounds.h) begin again.
long conn_send(Connection* conn, const void* data, size_t length);

// The payload length of the next message (0 to capacity), or -1. Past a bound of the exchange,
// or when the server never answered, -1 with the reason noted as this thread's reply end.
long conn_recv(Connection* conn, void* buffer, size_t capacity);

// conn_recv without the copy when the message already lies whole in the receive buffer:
// `*data` points there (valid until the next receive or close) or else to `buffer`.
long conn_recv_view(Connection* conn, void* buffer, size_t capacity, const unsigned char** data);

void conn_close(Connection* conn);

// The login name cut to `length` characters, terminated when shorter. Characters copied.
size_t local_user_name(char* buffer, size_t length);
