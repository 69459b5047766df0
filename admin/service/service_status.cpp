/*
 * Words a service's state for the display and adds where the service is installed.
 * ServiceStatusLines queries the state once and gives it to ServiceStateWord; only when the state
 * could be read does it go on to the registered binary path, which SplitInstalledPath divides into
 * two indented entries.
 */
#include "admin/service/service_status.h"

#include "admin/texts/message_texts.h"
#include "platform/path.h"
#include "service/service_control.h"

namespace {

// The state line is 256 characters; the error text gets what "NOT FOUND--" leaves.
constexpr size_t kNotFoundRoom = 245;

std::string indented(const std::string& text) {
    return "    " + text;
}

} // namespace

std::string ServiceStateWord(int state) {
    switch (state) {
    case kServiceStateStopped:
        return "STOPPED";
    case kServiceStateStartPending:
        return "START PENDING";
    case kServiceStateStopPending:
        return "STOP PENDING";
    case kServiceStateRunning:
        return "RUNNING";
    case kServiceStateContinuePending:
        return "CONTINUE PENDING";
    case kServiceStatePausePending:
        return "PAUSE PENDING";
    case kServiceStatePaused:
        return "PAUSED";
    default:
        // Reads the thread's last error as it stands at this call, so nothing that may replace
        // that error should run between the query and here. Room for 245 gives at most 244
        // characters, 255 with the 11 of the prefix.
        return "NOT FOUND--" + FormatSystemError(kThreadLastError, kNotFoundRoom);
    }
}

InstalledPath SplitInstalledPath(const std::string& binaryPath) {
    size_t sep = binaryPath.rfind(platform_separator);
    if (sep == std::string::npos)
        return {"", binaryPath};
    // The separator itself goes into neither part; one at the very start leaves the directory
    // empty.
    return {binaryPath.substr(0, sep), binaryPath.substr(sep + 1)};
}

std::vector<std::string> ServiceStatusLines(const std::string& service) {
    ServiceStateResult state = ServiceQueryState(service);
    std::vector<std::string> lines{"SERVICE STATUS", indented(ServiceStateWord(state))};
    if (!ServiceStateRead(state))
        return lines;
    if (auto path = ServiceGetBinaryPath(service)) {
        InstalledPath split = SplitInstalledPath(*path);
        lines.push_back("INSTALLED IN");
        lines.push_back(indented(split.directory));
        lines.push_back("SERVICE EXECUTABLE");
        lines.push_back(indented(split.executable));
    }
    return lines;
}
