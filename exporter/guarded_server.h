// cpp-httplib's server with the exporter's bounds: every request read through a GuardedStream,
// a fixed pool of workers, and connections that have nothing to read waiting in a WaitingRoom
// instead of on a worker, so slow or idle clients cannot take every worker.
#pragma once

#include "exporter/waiting_room.h"

#include <atomic>
#include <httplib.h>

class GuardedServer : public httplib::Server {
  public:
    GuardedServer(); // the read, write and keep-alive bounds of http_limits.h
    // listen_after_bind with a queue of connections not yet accepted deep enough for a burst:
    // the library's own is 5, fixed when Debian built it, and past it new connections are
    // dropped to wait for the client's retry, a second or more.
    bool listen_with_backlog();

  private:
    bool process_and_close_socket(socket_t sock) override;
    // Answers one request of `fd` when it has bytes, then lets it wait for the next.
    void serve(int fd, size_t served);
    void wait_or_close(int fd, size_t served, bool first);

    std::atomic<WaitingRoom*> room_{nullptr};
};
