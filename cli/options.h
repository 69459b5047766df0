// voralic's command line: global options anywhere, one command and its arguments.
#pragma once

#include "admin/audit/audit_record.h"
#include <chrono>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The most SERVERs `overview` takes.
constexpr size_t kMaxOverviewServers = 100;

struct CliOptions {
    std::string command; // empty with --help or --version alone
    std::vector<std::string> args;
    std::optional<std::string> server; // --server TEXT
    // audit's --since TIME (since_time.h); nothing for every record kept
    std::optional<std::chrono::system_clock::time_point> since;
    // Who is asking, for the audit records of changes: voralic itself, or the web console, which
    // runs voralic with the hidden option --face web.
    AuditFace face = AuditFace::Voralic;
    // install and upgrade: the installer executable that carries the payload, and the toggles
    // of the installer's form.
    std::optional<std::string> payload;
    bool copy_license = false;
    bool reregister = false;
    bool restart = false;
    // request's --company, --email, --phone, --fax and --output, by option name
    std::map<std::string, std::string> values;
    bool yes = false; // --yes: every question the command would ask is answered yes
    bool json = false;
    bool help = false;
    bool version = false;
};

// Nothing, with `error` set, for an unknown option, a missing value or a wrong argument count.
std::optional<CliOptions> parse_cli(const std::vector<std::string>& argv, std::string* error);
