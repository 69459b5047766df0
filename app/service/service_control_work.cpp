/*
 * Carries out the action a service button names and tells the user, through the page's dialogs,
 * how it went. RunServiceControl picks install, uninstall, stop or start; each calls its Service
 * function and turns the integer result into a message, mostly through that operation's result
 * table. Each reads the error text straight after the operation, before the busy sign goes off or
 * a message shows, so that nothing run in between can replace it. The returned outcome tells the
 * caller whether to refresh the status and whether the service has just started.
 */
#include "app/service/service_control_work.h"

#include "app/message_texts.h"
#include "app/service/service_log.h"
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

// The keys are the results of one operation and mean nothing across tables: 0 is a failure here,
// but a success in kStopTexts and kStartTexts.
const ResultTable kInstallTexts = {
    {1, {kSuccess, "Service Successfully Installed.", false}},
    {0, {kFailure, "Service Already Installed.", false}},
    {-1, {kFailure, "Cannot Connect to SCM with Create Rights.", true}},
    {-2, {kFailure, "Request to Install Service Failed.", true}},
};

const ResultTable kUninstallTexts = {
    {1, {kSuccess, "Service Successfully Uninstalled.", false}},
    {-1, {kFailure, "Cannot Connect to SCM with Delete Rights.", true}},
    {-2, {kFailure, "Cannot Open Service with Delete Rights.", true}},
    {-3, {kFailure, "Service Must be STOPPED First.", false}},
    {-4, {kFailure, "Request to Delete Service Failed.", true}},
};

// Only negative results need a row, since state_known takes zero and above as a known state.
const ResultTable kStateTexts = {
    {-1, {kFailure, "Failed to Open Service Control Manager.", true}},
    {-2, {kFailure, "Failed to Open Service - Probably Not Installed.", true}},
    {-3, {kFailure, "Cannot Query the Service Status.", true}},
};

const ResultTable kStopTexts = {
    {1, {kSuccess, "Service Has Been Stopped.", false}},
    {0, {kSuccess, "Service Already Stopped.", false}},
    {-1, {kFailure, "Failed to Open Service Control Manager.", true}},
    {-2, {kFailure, "Failed to Open VORA License Manager Service.", true}},
    {-3, {kFailure, "Failed to Query VORA License Manager Service.", true}},
    {-4, {kFailure, "Timed Out Trying to Stop Service.", false}},
    {-5, {kFailure, "Request to Stop Service Failed.", true}},
};

// The time-out, -6, has no row because start reports it with lines from the log.
const ResultTable kStartTexts = {
    {1, {kSuccess, "Service Successfully Started.", false}},
    {0, {kSuccess, "Service Already Running.", false}},
    {-1, {kFailure, "Failed to Open Service Control Manager.", true}},
    {-2, {kFailure, "Cannot Open Service with START access.", true}},
    {-3, {kFailure, "Cannot Query the Service.", true}},
    {-4, {kFailure, "Start Request Failed.", true}},
    {-5, {kFailure, "Failed to Query Service Status.", true}},
};

void set_busy(const PageDialogs& dialogs, bool on) {
    if (dialogs.busy)
        dialogs.busy(on);
}

// The table's message for result, with error (read right after the operation) where it says.
void report(const PageDialogs& dialogs, const ResultTable& table, int result,
            const std::string& error) {
    // A result without a row shows nothing, so a new result code needs a row before the user hears
    // of it.
    auto row = table.find(result);
    if (row == table.end())
        return;
    // Install result -1 gives two lines, the rights message and then the error text; result 0
    // gives the one line only.
    PageMessage message{row->second.title, {row->second.line}};
    if (row->second.with_error)
        message.lines.push_back(error);
    ShowMessageThrough(dialogs, message);
}

// The administrator may be asked for a password meanwhile.
ServiceControlOutcome install(const PageDialogs& dialogs, const std::string& service) {
    set_busy(dialogs, true);
    int result = ServiceInstall(service, kLicenseServerExe);
    std::string error = LastErrorText();
    // Any result but 1 makes the left side true and skips the logout question, so the warning can
    // only follow a successful install.
    bool outlives_logout = result != 1 || ServiceOutlivesLogout();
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
    int result = ServiceUninstall(service);
    std::string error = LastErrorText();
    set_busy(dialogs, false);
    report(dialogs, kUninstallTexts, result, error);
    return {true, false};
}

// False, after saying why, when the service's state cannot be had.
bool state_known(const PageDialogs& dialogs, const std::string& service) {
    // A negative value is an error code and a key of kStateTexts; any other value is a state,
    // whichever it is.
    int state = ServiceQueryState(service);
    if (state >= 0)
        return true;
    report(dialogs, kStateTexts, state, LastErrorText());
    return false;
}

ServiceControlOutcome stop(const PageDialogs& dialogs, const std::string& service) {
    // The reason has already been shown, so the stop is not tried and no second message follows.
    if (!state_known(dialogs, service))
        return {};
    set_busy(dialogs, true);
    int result = ServiceStop(service);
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

// Must run before the service is started, or the new lines would lie before the mark. Gives
// nothing when the service has no binary path to find the log by.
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
    // Lines are added only if the log grew: marked at 500 and now at 800, it is read from 500 on;
    // still at 500, the title line stands alone.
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
    int result = ServiceStart(service);
    std::string error = LastErrorText();
    set_busy(dialogs, false);
    if (result == -6)
        ShowMessageThrough(dialogs, start_time_out_report(mark));
    else
        report(dialogs, kStartTexts, result, error);
    // Only 1 counts as just started; 0, already running, refreshes the status but leaves the flag
    // off.
    return {true, result == 1};
}

} // namespace

ServiceControlOutcome RunServiceControl(const std::string& buttonText, const PageDialogs& dialogs,
                                        const std::string& service) {
    // The texts are compared exactly, so they must stay equal to those in the page's kControlRows;
    // any other text runs nothing and shows no message.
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
