// RAVODU.EXE run as a real process in a private directory, on a port the system chose.
#pragma once

#include "client/server_list.h"
#include "platform/run_program.h"

#include <chrono>
#include <string>
#include <vector>

struct RavoduProcess {
    std::string dir; // working directory: ravodu.log, port file, server_data
    ProgramChild process;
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

#include "raw_peers.h"
