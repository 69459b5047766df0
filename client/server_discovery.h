// Finding the license servers: server_data files first, then VORA_LICENSE_SERVER.
#pragma once

#include "client/server_list.h"

#include <string>
#include <vector>

constexpr int DISCOVER_FILES = 1; // search the server_data files
constexpr int DISCOVER_ENV = 2;   // use VORA_LICENSE_SERVER
constexpr int DISCOVER_CWD = 4;   // also search the current directory

// Fills the shared list from the first valid server_data file or else VORA_LICENSE_SERVER,
// as `flags` allow; `program` given adds the executable's directory to the search.
// NULL when nothing is found.
ServerList* discover_servers(const char* program, int flags);

// The server_data files searched, in order.
std::vector<std::string> server_data_locations(bool with_program, bool with_cwd);

// Reads one server_data file into `entry`; false, with `entry` cleared, when the file is
// missing, unreadable or invalid.
bool read_server_data(const std::string& path, ServerEntry& entry);
