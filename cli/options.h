// voralic's command line: global options anywhere, one command and its arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CliOptions {
    std::string command; // empty with --help or --version alone
    std::vector<std::string> args;
    std::optional<std::string> server; // --server TEXT
    bool json = false;
    bool help = false;
    bool version = false;
};

// Nothing, with `error` set, for an unknown option, a missing value or a wrong argument count.
std::optional<CliOptions> parse_cli(const std::vector<std::string>& argv, std::string* error);
