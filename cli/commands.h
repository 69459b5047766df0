// voralic's commands. Each gives the lines for standard output, the same data as JSON, and the
// message box that ended it when it failed.
#pragma once

#include "admin/servers/server_report.h"
#include "cli/exit_codes.h"
#include "cli/options.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct CommandOutcome {
    std::vector<std::string> lines;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    std::optional<ServerMessage> failure;
    int exit_code = kExitOk;
};

// `program` is argv[0], which discovery uses as the program does.
CommandOutcome run_command(const CliOptions& options, const char* program);

// Ends the command with a failure.
void fail(CommandOutcome& out, ServerMessage message, int exit_code);

// The server to ask: --server, else the one the program chooses at start-up; recorded in the
// JSON data. Nothing, with the failure set, when no server qualifies.
std::optional<std::string> target_server(const CliOptions& options, const char* program,
                                         CommandOutcome& out);

// A connection to the server, or NULL with the failure set.
Connection* open_target(const std::string& server, CommandOutcome& out);

// A version number as its text gives it, not the float's binary tail.
double json_version(float version);

void run_servers(const char* program, CommandOutcome& out);
// What `servers` lists and the servers named (overview_command.cpp), asked at once.
void run_overview(const CliOptions& options, const char* program, CommandOutcome& out);
// version, info, summary, jobs, vendors and product.
void run_report(const CliOptions& options, const std::string& server, CommandOutcome& out);
void run_kill(const CliOptions& options, const std::string& server, CommandOutcome& out);
// The audit records, from the journal or the event log; asks no server.
void run_audit(const CliOptions& options, CommandOutcome& out);
// The installed license file and its backups (license_command.cpp); asks no server.
void run_license(const CliOptions& options, CommandOutcome& out);
// The license request (request_command.cpp); asks no server.
void run_request(const CliOptions& options, CommandOutcome& out);
