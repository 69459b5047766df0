// The stand-in's command line.
#pragma once

#include "ravodu/server.h"

#include <optional>
#include <string>

struct Options {
    bool help = false;
    bool version = false;
    bool info = false;       // write VORA_SERVER_INFO and exit
    bool fail_start = false; // exit at once with failure, for service tests
    std::string data_path;   // empty: server_data beside the executable
    std::optional<int> port; // overrides the PORT line
    std::string listen_address = "127.0.0.1";
    std::string port_file; // receives the port once listening
    double start_delay = 0;
    double timeout = 10;
};

// Nothing, with `error` set, for an unknown option or a bad value.
std::optional<Options> parse_options(int argc, char** argv, std::string* error);

const char* usage_text();
