// The bounds of the exporter's HTTP side, in one place. Debian's cpp-httplib is a shared library
// built with its own CPPHTTPLIB_* values (8,192 bytes for the request line and for a header line),
// which a definition here would not change (the Windows build's header-only form keeps the same
// defaults): these are enforced by the exporter's own stream and connection handling around the
// library's request parser.
#pragma once

#include <cstddef>

namespace http_limits {

// A request's head: its request line and header lines, and at most this many header lines.
// Prometheus sends about 300 bytes in 6 lines.
constexpr size_t kHeadBytes = 16 * 1024;
constexpr size_t kHeaderLines = 100;
// A body: the exporter takes none; anything longer is refused with 413 unread.
constexpr size_t kBodyBytes = 8 * 1024;

// Seconds for a whole request head and body to arrive, and for a whole reply to be taken.
constexpr int kReadSeconds = 5;
constexpr int kWriteSeconds = 10;
// An idle kept-alive connection is closed after this, and after this many requests.
constexpr int kKeepAliveSeconds = 5;
constexpr size_t kKeepAliveRequests = 100;

// Workers that answer requests; connections with nothing to read wait without one, up to
// kWaitingConnections (past that, the one nearest its time-out goes). The unit's TasksMax=64
// counts these workers, the thread that accepts, the waiting room's and the signal thread.
constexpr size_t kWorkers = 40;
constexpr size_t kWaitingConnections = 4096;
// Connections the system holds for the exporter before it accepts them (within the system's
// net.core.somaxconn, 4096 by default).
constexpr int kListenBacklog = 4096;
// Probes at once: a probe of a silent server holds its worker for the scrape time-out, so past
// this many the answer is 503 and the rest of the workers stay for the telemetry path.
constexpr int kProbesAtOnce = 24;

} // namespace http_limits
