#include "admin/service/service_control_work.h"

#include "admin/service/service_log.h"
#include "admin/texts/message_texts.h"
#include "service/service_control.h"

#include <map>
#include <optional>

namespace {

constexpr int kTimeOutLogLines = 20;

const char* const kSuccess = "SUCCESS";
const char* const kFailure = "SERVICE FAILURE";
const char* const kStopsAtLogout =
    "The service stops when you log out: your user's service manager does not linger "
    "(loginctl enable-linger turns that on).";

// One row of a result table: the title, the line, and whether the error text follows.
struct ResultText {
    const char* title;
    const char* line;
    bool with_error;
};
using ResultTable = std::map<int, ResultText>;

const ResultTable kInstallTexts = {
    {kServiceInstalled, {kSuccess, "Service Successfully Installed.", false}},
    {kServiceAlreadyInstalled, {kFailure, "Service Already Installed.", false}},
    {kServiceInstallNoManager, {kFailure, "Cannot Connect to SCM with Create Rights.", true}},
    {kServiceInstallFailed, {kFailure, "Request to Install Service Failed.", true}},
};

const ResultTable kUninstallTexts = {
    {kServiceUninstalled, {kSuccess, "Service Successfully Uninstalled.", false}},
    {kServiceUninstallNoManager, {kFailure, "Cannot Connect to SCM with Delete Rights.", true}},
    {kServiceUninstallNoService, {kFailure, "Cannot Open Service with Delete Rights.", true}},
    {kServiceUninstallNotStopped, {kFailure, "Service Must be STOPPED First.", false}},
    {kServiceUninstallFailed, {kFailure, "Request to Delete Service Failed.", true}},
};

const ResultTable kStateTexts = {
    {kServiceStateNoManager, {kFailure, "Failed to Open Service Control Manager.", true}},
    {kServiceStateNoService, {kFailure, "Failed to Open Service - Probably Not Installed.", true}},
    {kServiceStateQueryFailed, {kFailure, "Cannot Query the Service Status.", true}},
};

const ResultTable kStopTexts = {
    {kServiceStopped, {kSuccess, "Service Has Been Stopped.", false}},
    {kServiceAlreadyStopped, {kSuccess, "Service Already Stopped.", false}},
    {kServiceStopNoManager, {kFailure, "Failed to Open Service Control Manager.", true}},
    {kServiceStopNoService, {kFailure, "Failed to Open VORA License Manager Service.", true}},
    {kServiceStopQueryFailed, {kFailure, "Failed to Query VORA License Manager Service.", true}},
    {kServiceStopTimedOut, {kFailure, "Timed Out Trying to Stop Service.", false}},
    {kServiceStopRequestFailed, {kFailure, "Request to Stop Service Failed.", true}},
};

// kServiceStartNotRunning has a report of its own (start_time_out_report).
const ResultTable kStartTexts = {
    {kServiceStarted, {kSuccess, "Service Successfully Started.", false}},
    {kServiceAlreadyRunning, {kSuccess, "Service Already Running.", false}},
    {kServiceStartNoManager, {kFailure, "Failed to Open Service Control Manager.", true}},
    {kServiceStartNoService, {kFailure, "Cannot Open Service with START access.", true}},
    {kServiceStartQueryFailed, {kFailure, "Cannot Query the Service.", true}},
    {kServiceStartRequestFailed, {kFailure, "Start Request Failed.", true}},
    {kServiceStartRequeryFailed, {kFailure, "Failed to Query Service Status.", true}},
};

void set_busy(const PageDialogs& dialogs, bool on) {
    if (dialogs.busy)
        dialogs.busy(on);
}

// The table's message for result, with error (read right after the operation) where it says.
void report(const PageDialogs& dialogs, const ResultTable& table, int result,
            const std::string& error) {
    auto row = table.find(result);
    if (row == table.end())
        return;
    PageMessage message{row->second.title, {row->second.line}};
    if (row->second.with_error)
        message.lines.push_back(error);
    ShowMessageThrough(dialogs, message);
}

// The administrator may be asked for a password meanwhile.
ServiceControlOutcome install(const PageDialogs& dialogs, const std::string& service) {
    set_busy(dialogs, true);
    ServiceInstallResult result = ServiceInstall(service, kLicenseServerExe);
    std::string error = LastErrorText();
    bool outlives_logout = result != kServiceInstalled || ServiceOutlivesLogout();
    set_busy(dialogs, false);
    if (outlives_logout)
        report(dialogs, kInstallTexts, result, error);
    else
        ShowMessageThrough(dialogs,
                           {kSuccess, {"Service Successfully Installed.", kStopsAtLogout}});
    return {true, false};
}

ServiceControlOutcome uninstall(const PageDialogs& dialogs, const std::string& service) {
    set_busy(dialogs, true);
    ServiceUninstallResult result = ServiceUninstall(service);
    std::string error = LastErrorText();
    set_busy(dialogs, false);
    report(dialogs, kUninstallTexts, result, error);
    return {true, false};
}

// False, after saying why, when the service's state cannot be had.
bool state_known(const PageDialogs& dialogs, const std::string& service) {
    ServiceStateResult state = ServiceQueryState(service);
    if (ServiceStateRead(state))
        return true;
    report(dialogs, kStateTexts, state, LastErrorText());
    return false;
}

ServiceControlOutcome stop(const PageDialogs& dialogs, const std::string& service) {
    if (!state_known(dialogs, service))
        return {};
    set_busy(dialogs, true);
    ServiceStopResult result = ServiceStop(service);
    std::string error = LastErrorText();
    set_busy(dialogs, false);
    report(dialogs, kStopTexts, result, error);
    return {true, false};
}

// Where the log ends before the start, so a time-out can show what the start added.
struct LogMark {
    std::string path;
    uintmax_t position = 0;
};

std::optional<LogMark> mark_log(const std::string& service) {
    auto binary = ServiceGetBinaryPath(service);
    if (!binary)
        return std::nullopt;
    LogMark mark{ServiceLogPath(*binary), 0};
    mark.position = LogFileSize(mark.path);
    return mark;
}

PageMessage start_time_out_report(const std::optional<LogMark>& mark) {
    PageMessage message{kFailure, {"Timed Out Trying to Start Service"}};
    if (mark && LogFileSize(mark->path) > mark->position) {
        for (std::string& line : ReadLogLines(mark->path, mark->position, kTimeOutLogLines))
            message.lines.push_back(std::move(line));
    }
    return message;
}

ServiceControlOutcome start(const PageDialogs& dialogs, const std::string& service) {
    if (!state_known(dialogs, service))
        return {};
    std::optional<LogMark> mark = mark_log(service);
    set_busy(dialogs, true);
    ServiceStartResult result = ServiceStart(service);
    std::string error = LastErrorText();
    set_busy(dialogs, false);
    if (result == kServiceStartNotRunning)
        ShowMessageThrough(dialogs, start_time_out_report(mark));
    else
        report(dialogs, kStartTexts, result, error);
    return {true, result == kServiceStarted};
}

} // namespace

ServiceControlOutcome RunServiceControl(const std::string& buttonText, const PageDialogs& dialogs,
                                        const std::string& service) {
    if (buttonText == "Install")
        return install(dialogs, service);
    if (buttonText == "Uninstall")
        return uninstall(dialogs, service);
    if (buttonText == "Stop")
        return stop(dialogs, service);
    if (buttonText == "Start")
        return start(dialogs, service);
    return {};
}
