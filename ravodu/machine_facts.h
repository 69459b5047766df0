// What the server tells about the machine it runs on, from each platform's own sources.
#pragma once

#include <ctime>
#include <string>

std::string machine_host_name(); // empty when it has none
std::string machine_id();        // a stable identity of this installation, "unknown" without one
std::string machine_addresses(); // IPv4 addresses, blank-separated; "none" or "unknown"
std::string machine_system();    // the system's name, release and processor
std::tm machine_local_time(std::time_t t);
