// RAVODU.EXE run as a real process in a private directory, on a port the system chose.
#pragma once

#include "client/server_list.h"

#include <atomic>
#include <chrono>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

struct RavoduProcess {
    std::string dir; // working directory: ravodu.log, port file, server_data
    pid_t pid = -1;
    int port = 0;
    // POSIX: the server's limit of open files, soft and hard, so that it cannot raise it;
    // 0: ours.
    long open_file_limit = 0;

    // Writes `data` as server_data and starts the server; false when it does not listen in time.
    bool start(const std::string& data, const std::vector<std::string>& args = {},
               const std::string& key_hex = "");
    // SIGTERM and wait; the exit status, or -1 when it did not end in time.
    int stop();
    ~RavoduProcess();
    ServerEntry entry() const;
    std::string log() const;
};

// Runs RAVODU.EXE (or `exe`, a link to it, say) to its end in `dir`; the exit status.
int run_ravodu(const std::string& dir, const std::vector<std::string>& args,
               const std::string& exe = "");

std::string make_temp_dir();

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
