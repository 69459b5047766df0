/*
 * Opens a connection to a server entry by running one connect-only exchange through the exchange
 * engine, then makes the socket blocking and attaches a read buffer. A failure in either later
 * step closes the connection, so a non-null result has both.
 */
#include "client/connection.h"

#include "client/exchange_engine.h"
#include "client/net_error.h"
#include "platform/socket.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// The connection the requests use: blocking, with its read-ahead. `chosen` changes only here,
// so a failed open leaves the caller's preferred member.
Connection* finish_open(Connection* c, int* chosen) {
    if (!platform_set_nonblocking(c->socket, false)) {
        net_set_error(kNetErrBadConn);
        conn_close(c);
        return nullptr;
    }
    try {
        c->in = std::make_unique_for_overwrite<unsigned char[]>(kReadAheadSize);
        c->in_size = kReadAheadSize;
    } catch (const std::bad_alloc&) {
        net_set_error(kNetErrNoMemory);
        conn_close(c);
        return nullptr;
    }
    if (chosen)
        *chosen = c->member;
    net_set_error(kNetOk);
    return c;
}

} // namespace

Connection* open_server(const ServerEntry* entry, int preferred, double first_wait,
                        double total_wait, int* chosen) {
    // Set before the early returns, so a failed open still leaves a defined value here.
    if (chosen)
        *chosen = preferred;
    if (!entry || entry->member_count < 1)
        return nullptr;
    std::vector<Exchange> xs(1);
    xs[0].entry = entry;
    xs[0].preferred = preferred;
    xs[0].connect_only = true;
    ExchangeWaits waits;
    waits.connect = total_wait;
    waits.first_connect = first_wait;
    run_exchanges(xs, waits);
    if (!xs[0].connection) {
        // The engine reports its failure in the exchange; storing it here lets net_take_error()
        // return it to the calling thread.
        net_set_error(xs[0].open_error);
        return nullptr;
    }
    return finish_open(xs[0].connection, chosen);
}
