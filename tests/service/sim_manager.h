// A simulated service manager with a fake clock, for testing the service operations' codes
// and waits without a real manager and without waiting.
#pragma once

#include "service/service_ops.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// One answer to a status query: ok false makes the query fail.
struct SimAnswer {
    bool ok = true;
    ServiceStatus status;
};

struct SimService {
    std::string binary_path;
    uint32_t start_type = SERVICE_AUTO_START;
    ServiceStatus status{SERVICE_STOPPED, 0, 0}; // the answer once the script has run out
    std::deque<SimAnswer> script;                // answers to the next status queries
    bool fail_delete = false;
    bool fail_start = false;
    bool fail_stop = false;
    bool fail_probe = false;
    bool fail_query_config = false;
    bool fail_change = false;
};

struct SimManager {
    std::map<std::string, SimService> services;
    bool fail_open_manager = false;
    bool fail_open_service = false;
    bool fail_create = false;
    bool close_clobbers_error = false; // closing a handle sets a last error of its own

    uint32_t clock = 0; // advanced only by sleeps
    int open_handles = 0;
    int opens = 0;
    int start_requests = 0;
    int stop_requests = 0;
    std::vector<uint32_t> query_times; // the clock at each status query
    uint32_t manager_rights = 0;       // of the last open
    uint32_t service_rights = 0;
};

// The primitives over sim; sim must outlive them.
ServiceOps sim_ops(SimManager& sim);

// The error code the simulated calls set when they fail.
constexpr int sim_error_code = 5;
