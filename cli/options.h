// voralic's command line: global options anywhere, one command and its arguments.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct CliOptions {
    std::string command; // empty with --help or --version alone
    std::vector<std::string> args;
    std::optional<std::string> server; // --server TEXT
    // audit's --since TIME (since_time.h); nothing for every record kept
    std::optional<std::chrono::system_clock::time_point> since;
    bool json = false;
    bool help = false;
    bool version = false;
};

// Nothing, with `error` set, for an unknown option, a missing value or a wrong argument count.
std::optional<CliOptions> parse_cli(const std::vector<std::string>& argv, std::string* error);
