// Which port the stand-in listens on: the one its clients go to when they read the same
// server_data file.
#pragma once

#include "client/server_discovery.h"

#include <optional>
#include <string>
#include <vector>

struct ListenPort {
    int port = 0;
    std::string reason; // for the log: which line gave the port, or why it is the default
};

// The member whose HOST is one of `own_names` (this machine), else member 1. Its port, or 31010
// when it names none. Nothing, with `error` set, for a port outside 1 to 65535.
std::optional<ListenPort> choose_listen_port(const ServerDataLines& lines,
                                             const std::vector<std::string>& own_names,
                                             std::string* error);

// "localhost", "127.0.0.1" and this machine's host name.
std::vector<std::string> this_machine_names();
