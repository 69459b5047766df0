/*
 * Carries out the install, uninstall, stop and start actions of the service page. Each action
 * shows the page as busy during the operation, reads the platform's error right after it, and
 * clears the busy state before a message is shown. Result tables turn the operation's code into a
 * message and an outcome, which is then written to the audit record. Stop and start first check
 * that the service's state can be read and end there if it cannot. A start that times out and an
 * install that will not outlive a logout build their own messages.
 */
#include "admin/service/service_control_work.h"
#include "admin/texts/refusal.h"

#include "admin/service/service_log.h"
#include "admin/texts/message_texts.h"
#include "platform/last_error.h"
#include "service/service_control.h"

#include <map>
#include <optional>

namespace {

// The limit on log lines in the message for a start that timed out.
constexpr int kTimeOutLogLines = 20;

// More than a title: result_of treats a row as a success when its title is this text.
const char* const kSuccess = "SUCCESS";
const char* const kFailure = "SERVICE FAILURE";
const char* const kStopsAtLogout =
    "The service stops when you log out: your user's service manager does not linger "
    "(loginctl enable-linger turns that on).";

// One row of a result table: the title, the line, and whether the error text follows.
struct ResultText {
    const char* title;
    const char* line;
    // Set for results that the platform's error explains. It adds the error text to the message
    // and also lets result_of count the result as a refusal.
    bool with_error;
};
using ResultTable = std::map<int, ResultText>;

// The tables are keyed by result code. A code without a row shows no message and is recorded as
// failed, so a new code needs a row here.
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

// Holds failures only, since state_unknown uses it just for states that could not be read.
const ResultTable kStateTexts = {
    {kServiceStateNoManager, {kFailure, "Failed to Open Service Control Manager.", true}},
    {kServiceStateNoService, {kFailure, "Failed to Open Service - Probably Not Installed.", true}},
    {kServiceStateQueryFailed, {kFailure, "Cannot Query the Service Status.", true}},
};

// A service that was already stopped counts as a success, so it is recorded as done.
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

// The busy callback is optional; without one this does nothing.
void set_busy(const PageDialogs& dialogs, bool on) {
    if (dialogs.busy)
        dialogs.busy(on);
}

// What the operation left: its error, read right after it, and whether that was a refusal.
struct OperationError {
    std::string text;
    bool refusal = false;
};

// Call it directly after the operation: another platform call in between could replace the error.
// The text and the refusal flag are both taken now, so later steps cannot alter them.
OperationError read_error() {
    return {LastErrorText(), LastErrorIsRefusal(platform_last_error().code)};
}

// Done for a result whose message is a success, else refused or failed by the error.
ActionOutcome result_of(const ResultTable& table, int result, const OperationError& error) {
    auto row = table.find(result);
    // Compared as a string, so that the contents are matched and not the addresses.
    const bool success = row != table.end() && row->second.title == std::string(kSuccess);
    // Only a result the operation's own error explains can be a refusal; the others (still
    // running, already installed) leave an older error behind.
    const bool refused = row != table.end() && row->second.with_error && error.refusal;
    // kServiceStopRequestFailed with an access refusal gives Refused, and with another error
    // Failed. kServiceStopTimedOut gives Failed whatever the error was, because its row has no
    // error text.
    AuditResult kind = success   ? AuditResult::Done
                       : refused ? AuditResult::Refused
                                 : AuditResult::Failed;
    return {kind, result, row != table.end() ? row->second.title : kFailure};
}

// The table's message for result, with the error where it says.
void report(const PageDialogs& dialogs, const ResultTable& table, int result,
            const OperationError& error) {
    auto row = table.find(result);
    // Silent for an unknown code, though ended still writes its audit record.
    if (row == table.end())
        return;
    PageMessage message{row->second.title, {row->second.line}};
    if (row->second.with_error)
        message.lines.push_back(error.text);
    ShowMessageThrough(dialogs, message);
}

// Reports the action's result and writes its audit record.
ActionOutcome ended(AuditAction action, const std::string& service, const PageDialogs& dialogs,
                    const ResultTable& table, int result, const OperationError& error) {
    report(dialogs, table, result, error);
    ActionOutcome done = result_of(table, result, error);
    audit_outcome(action, service, done, dialogs.face);
    return done;
}

// The administrator may be asked for a password meanwhile.
ServiceControlOutcome install(const PageDialogs& dialogs, const std::string& service) {
    set_busy(dialogs, true);
    ServiceInstallResult result = ServiceInstall(service, kLicenseServerExe);
    OperationError error = read_error();
    // Asked only after a successful install, as the test stops at any other result. It comes after
    // read_error so that it cannot disturb the install's error, and before the busy state ends
    // because it is part of the work.
    bool outlives_logout = result != kServiceInstalled || ServiceOutlivesLogout();
    set_busy(dialogs, false);
    if (outlives_logout)
        return {true, false,
                ended(AuditAction::ServiceInstall, service, dialogs, kInstallTexts, result, error)};
    // Replaces the table's success message to add the logout warning. As this path does not go
    // through ended, it writes the audit record itself.
    ShowMessageThrough(dialogs, {kSuccess, {"Service Successfully Installed.", kStopsAtLogout}});
    ActionOutcome done{AuditResult::Done, result, kSuccess};
    audit_outcome(AuditAction::ServiceInstall, service, done, dialogs.face);
    return {true, false, done};
}

// There is no state check first, unlike stop and start; a missing service is reported through the
// uninstall result.
ServiceControlOutcome uninstall(const PageDialogs& dialogs, const std::string& service) {
    set_busy(dialogs, true);
    ServiceUninstallResult result = ServiceUninstall(service);
    OperationError error = read_error();
    set_busy(dialogs, false);
    return {true, false,
            ended(AuditAction::ServiceUninstall, service, dialogs, kUninstallTexts, result, error)};
}

// Nothing when the service's state can be had; else, after saying why, the action's result.
std::optional<ActionOutcome> state_unknown(AuditAction action, const PageDialogs& dialogs,
                                           const std::string& service) {
    ServiceStateResult state = ServiceQueryState(service);
    if (ServiceStateRead(state))
        return std::nullopt;
    // The error is read while the arguments are evaluated, so before ended shows its message. The
    // audit record is written under the action that was asked for, not as a query.
    return ended(action, service, dialogs, kStateTexts, state, read_error());
}

ServiceControlOutcome stop(const PageDialogs& dialogs, const std::string& service) {
    if (std::optional<ActionOutcome> refused =
            state_unknown(AuditAction::ServiceStop, dialogs, service))
        return {false, false, *refused};
    set_busy(dialogs, true);
    ServiceStopResult result = ServiceStop(service);
    OperationError error = read_error();
    set_busy(dialogs, false);
    return {true, false,
            ended(AuditAction::ServiceStop, service, dialogs, kStopTexts, result, error)};
}

// Where the log ends before the start, so a time-out can show what the start added.
struct LogMark {
    std::string path;
    // A size in the log file; what lies beyond it was written after the mark.
    uintmax_t position = 0;
};

std::optional<LogMark> mark_log(const std::string& service) {
    // Without a binary path the log cannot be located. The start goes on, and a time-out is then
    // reported without log lines.
    auto binary = ServiceGetBinaryPath(service);
    if (!binary)
        return std::nullopt;
    LogMark mark{ServiceLogPath(*binary), 0};
    mark.position = LogFileSize(mark.path);
    return mark;
}

// With a mark at 4096 and a log still of 4096 bytes, just the time-out line is shown. If the log
// has grown to 5000, lines from position 4096 on are added, up to kTimeOutLogLines. A log that has
// become shorter adds none.
PageMessage start_time_out_report(const std::optional<LogMark>& mark) {
    PageMessage message{kFailure, {"Timed Out Trying to Start Service"}};
    if (mark && LogFileSize(mark->path) > mark->position) {
        for (std::string& line : ReadLogLines(mark->path, mark->position, kTimeOutLogLines))
            message.lines.push_back(std::move(line));
    }
    return message;
}

ServiceControlOutcome start(const PageDialogs& dialogs, const std::string& service) {
    if (std::optional<ActionOutcome> refused =
            state_unknown(AuditAction::ServiceStart, dialogs, service))
        return {false, false, *refused};
    // Must come before ServiceStart, or lines the service writes while starting would fall before
    // the mark and be missed.
    std::optional<LogMark> mark = mark_log(service);
    set_busy(dialogs, true);
    ServiceStartResult result = ServiceStart(service);
    OperationError error = read_error();
    set_busy(dialogs, false);
    // The second flag is true only for a service this call started; one that was already running
    // is a success but leaves it false.
    if (result != kServiceStartNotRunning)
        return {true, result == kServiceStarted,
                ended(AuditAction::ServiceStart, service, dialogs, kStartTexts, result, error)};
    ShowMessageThrough(dialogs, start_time_out_report(mark));
    // kStartTexts has no row for this result, so the outcome is put together and recorded here.
    ActionOutcome timed_out{AuditResult::Failed, result, kFailure};
    audit_outcome(AuditAction::ServiceStart, service, timed_out, dialogs.face);
    return {true, false, timed_out};
}

} // namespace

// The button's text selects the action and must match exactly, including case. Any other text runs
// nothing, shows nothing and returns a default outcome.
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
