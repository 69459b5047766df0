/*
 * Routes a command to the function that runs it and collects the result in one CommandOutcome.
 * Commands that need no server from here are dispatched first; the rest get one from target_server
 * before kill or a report runs. Failures are recorded with fail, which does not end its caller, so
 * a return has to follow where work must stop.
 */
#include "cli/commands.h"

#include "admin/servers/server_choices.h"
#include "cli/service_command.h"
#include "client/vora_file.h"

#include <cmath>

double json_version(float version) {
    // A float widened to double shows stray digits: 3.12 arrives as 3.1199998..., times 10000
    // rounds to 31200, and dividing gives 3.12 again.
    return std::round(static_cast<double>(version) * 10000) / 10000;
}

void fail(CommandOutcome& out, ServerMessage message, int exit_code) {
    out.failure = std::move(message);
    out.exit_code = exit_code;
}

std::optional<std::string> target_server(const CliOptions& options, const char* program,
                                         CommandOutcome& out) {
    std::string server;
    if (options.server) {
        // The directives set the default port of a server text, as they do for the program.
        apply_vora_file();
        server = *options.server;
    } else {
        ServerChoices choices = PrepareServerChoices(program);
        if (choices.none) {
            fail(out, *choices.none, kExitNoServer);
            return std::nullopt;
        }
        // chosen counts from 1, so 1 picks items[0].
        server = choices.items[choices.chosen - 1].value;
    }
    // Recorded before a connection is tried, so the document names the server even if opening it
    // fails.
    out.data["server"] = server;
    return server;
}

Connection* open_target(const std::string& server, CommandOutcome& out) {
    OpenedServer opened = OpenServerText(server);
    if (opened.failure)
        fail(out, *opened.failure, kExitNoServer);
    return opened.conn;
}

CommandOutcome run_command(const CliOptions& options, const char* program) {
    CommandOutcome out;
    out.data["command"] = options.command;
    if (options.command == "servers") {
        run_servers(program, out);
        return out;
    }
    if (options.command == "overview") {
        run_overview(options, program, out);
        return out;
    }
    if (options.command == "audit") {
        run_audit(options, out);
        return out;
    }
    // The service and the installer ask no server.
    if (options.command == "service") {
        run_service(options, out);
        return out;
    }
    if (is_installer_command(options.command)) {
        run_install(options, out);
        return out;
    }
    if (options.command == "license") {
        run_license(options, out);
        return out;
    }
    if (options.command == "request") {
        run_request(options, out);
        return out;
    }
    // When this gives nothing, the failure is already in out.
    std::optional<std::string> server = target_server(options, program, out);
    if (!server)
        return out;
    // Any name not matched so far goes to run_report.
    if (options.command == "kill")
        run_kill(options, *server, out);
    else
        run_report(options, *server, out);
    return out;
}
