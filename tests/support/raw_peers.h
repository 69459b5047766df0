// Connections a test makes to a server by hand, below the client (POSIX).
#pragma once

#include <atomic>
#include <chrono>
#include <sys/types.h>
#include <thread>
#include <vector>

// A plain TCP connection to 127.0.0.1:port, for tests that speak the wire themselves; -1 when
// it cannot be made.
int raw_connect(int port);

// True when the server closed the socket within the limit (end of stream or reset).
bool closed_within(int fd, int ms);

// How many files the process has open (POSIX, from /proc); -1 when it cannot be seen.
long open_descriptors(pid_t pid);

// `count` connections to 127.0.0.1:port that send nothing, each opened again as soon as the
// server closes it (at most one every `pace`; 0: at once), on a thread of their own while the
// object lives: another program holding idle connections. POSIX.
class ReopenedIdlePeers {
  public:
    ReopenedIdlePeers(int port, int count, std::chrono::microseconds pace);
    ~ReopenedIdlePeers();
    long reopened() const { return reopened_; }

  private:
    void run(int port, int count, std::chrono::microseconds pace);
    std::atomic<bool> stop_{false};
    std::atomic<long> reopened_{0};
    std::thread worker_;
};
