// Finding the license servers: server_data files first, then VORA_LICENSE_SERVER.
#pragma once

#include "client/server_list.h"

#include <string>
#include <string_view>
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

// What the HOST and PORT lines of a server_data file name, as far as read.
struct ServerDataLines {
    int count = 0; // the highest member number named
    ServerEntry entry;
};

// Lines are read in pieces of at most this many characters, each piece taken as a line.
constexpr size_t kServerDataPiece = 127;

// What the HOST and PORT lines of a server_data file's text name; lines of other forms are
// ignored. The clients and the stand-in server read the file through this one reader.
ServerDataLines read_server_data_lines(std::string_view text);

// Valid: at least one member, and every member up to the count has a host.
bool server_data_valid(const ServerDataLines& file);

// Reads one server_data file into `entry`; false, with `entry` cleared, when the file is
// missing, unreadable or invalid.
bool read_server_data(const std::string& path, ServerEntry& entry);
