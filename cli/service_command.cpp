// The service page on the command line: its status, and Install, Uninstall, Start and Stop
// through the page's own work, so the same service manager (VORA_SERVICE_MANAGER; polkit for an
// administrator who is not root) makes the change and the same record is written.
#include "cli/service_command.h"
#include "admin/service/service_control_work.h"
#include "admin/service/service_status.h"
#include "admin/service/service_utility_work.h"
#include "cli/cli_dialogs.h"
#include "service/service_control.h"

#include <array>

namespace {

struct ServiceAction {
    const char* name;   // voralic's word
    const char* button; // the page's button
};

constexpr std::array<ServiceAction, 4> kActions = {{
    {"install", "Install"},
    {"uninstall", "Uninstall"},
    {"start", "Start"},
    {"stop", "Stop"},
}};

const ServiceAction* find_action(const std::string& name) {
    for (const ServiceAction& a : kActions)
        if (name == a.name)
            return &a;
    return nullptr;
}

void run_status(CommandOutcome& out) {
    const std::string service = kLicenseServiceName;
    out.lines = ServiceStatusLines(service);
    const ServiceStateResult state = ServiceQueryState(service);
    out.data["service"] = service;
    out.data["installed"] = ServiceStateRead(state);
    out.data["state"] = ServiceStateWord(state);
    out.data["state_code"] = static_cast<int>(state);
    if (std::optional<std::string> path = ServiceGetBinaryPath(service))
        out.data["binary_path"] = *path;
    out.data["lines"] = out.lines;
}

// The lines of the server's log that `service log` prints: the end of a busy day's log.
constexpr int kServiceLogLines = 100;

void run_log(const CliOptions& options, CommandOutcome& out) {
    CliDialogs face;
    std::optional<std::vector<std::string>> lines =
        ServiceLogTail(cli_page_dialogs(options, face), kServiceLogLines);
    out.data["service"] = kLicenseServiceName;
    if (!lines) {
        const PageMessage& why = face.messages.back();
        fail(out, {why.title, why.lines}, kExitServiceFailed);
        return;
    }
    out.lines = *lines;
    out.data["lines"] = *lines;
}

} // namespace

bool is_service_command(const std::string& name) {
    return name == "status" || name == "log" || find_action(name);
}

void run_service(const CliOptions& options, CommandOutcome& out) {
    const std::string& what = options.args.at(0);
    out.data["action"] = what;
    if (what == "status") {
        run_status(out);
        return;
    }
    if (what == "log") {
        run_log(options, out);
        return;
    }
    CliDialogs face;
    ServiceControlOutcome done =
        RunServiceControl(find_action(what)->button, cli_page_dialogs(options, face));
    out.data["service"] = kLicenseServiceName;
    conclude_change(out, face.messages, done.result, {kExitRefused, kExitServiceFailed});
}
