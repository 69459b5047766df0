/*
 * Opens the service page's consoles and log, and supplies the log's last lines to faces that list
 * them. RunServiceUtility turns a button's text into a document, either a console's file name or
 * the path from copy_service_log, and open_document launches it. Both ways to the log start from
 * the service's registered binary path, so they need an installed service. Each failure is shown
 * where it occurs, and an empty optional then only tells the caller to stop.
 */
#include "admin/service/service_utility_work.h"

#include "admin/service/service_log.h"
#include "admin/texts/message_texts.h"
#include "platform/launch.h"
#include "platform/path.h"
#include "platform/temp_dir.h"
#include "platform/whole_file.h"
#include "service/service_control.h"

#include <optional>

namespace {

const char* const kOpenLogTitle = "OPEN RAVODU LOG";

// The copy of the service's log to open, or nothing after saying why there is none.
std::optional<std::string> copy_service_log(const PageDialogs& dialogs,
                                            const std::string& service) {
    auto binary = ServiceGetBinaryPath(service);
    if (!binary) {
        ShowMessageThrough(dialogs, {kOpenLogTitle, {"Service not installed."}});
        return std::nullopt;
    }
    std::string log_path = ServiceLogPath(*binary);
    std::optional<std::string> log = read_whole_file(log_path);
    if (!log) {
        // LastErrorText belongs directly after the failed read, before another call can replace
        // the thread's error.
        ShowMessageThrough(
            dialogs, {"OPEN VORALN LOG", {"Cannot open ravodu.log", log_path, LastErrorText()}});
        return std::nullopt;
    }
    std::string temp_dir = platform_temp_dir();
    if (temp_dir.empty()) {
        ShowMessageThrough(dialogs,
                           {kOpenLogTitle, {"Cannot create temporary file.", LastErrorText()}});
        return std::nullopt;
    }
    std::string copy_path = platform_join_path(temp_dir, "ravodu_log.txt");
    // The name is the same at each opening, so an earlier copy has to give way. The copy is a
    // snapshot: what the service logs later does not appear in it.
    if (!write_whole_file(copy_path, *log, WholeFileWrite::replace)) {
        ShowMessageThrough(dialogs,
                           {kOpenLogTitle, {"Cannot open temporary file.", LastErrorText()}});
        return std::nullopt;
    }
    return copy_path;
}

void open_document(const PageDialogs& dialogs, const std::string& buttonText,
                   const std::string& document, const std::string& params) {
    intptr_t result = platform_launch(document, params, "", LaunchShow::Normal);
    if (platform_launched(result))
        return;
    // The reason comes from the launch result itself, not from the thread's last error.
    ShowMessageThrough(
        dialogs, {"OPEN FAILED FOR " + document,
                  {buttonText + ": ShellExecute failed for " + document, LaunchErrorText(result)}});
}

} // namespace

void RunServiceUtility(const std::string& buttonText, const PageDialogs& dialogs,
                       const std::string& service) {
    // Stays empty for an unknown text and after a failed log copy, whose message has already been
    // shown; nothing is launched then. The log is opened with empty params.
    std::optional<std::string> document;
    std::string params;
    if (buttonText == "Open Windows SCM" || buttonText == "Open Windows Event Log") {
        document = buttonText == "Open Windows SCM" ? "services.msc" : "eventvwr.msc";
        params = ServiceConsoleParams(service);
    } else if (buttonText == "Open RAVODU Log") {
        document = copy_service_log(dialogs, service);
    }
    if (document)
        open_document(dialogs, buttonText, *document, params);
}

// Reads the log in place, without the temporary copy. An empty list is not a failure: a maxLines
// of 0 gives one for a readable log, with no message.
std::optional<std::vector<std::string>> ServiceLogTail(const PageDialogs& dialogs, int maxLines,
                                                       const std::string& service) {
    auto binary = ServiceGetBinaryPath(service);
    if (!binary) {
        ShowMessageThrough(dialogs, {kOpenLogTitle, {"Service not installed."}});
        return std::nullopt;
    }
    const std::string log_path = ServiceLogPath(*binary);
    std::optional<std::vector<std::string>> lines = LastLogLines(log_path, maxLines);
    if (!lines)
        ShowMessageThrough(
            dialogs, {"OPEN VORALN LOG", {"Cannot open ravodu.log", log_path, LastErrorText()}});
    return lines;
}
