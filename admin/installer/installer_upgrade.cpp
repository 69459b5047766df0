#include "admin/installer/installer_upgrade.h"

#include "admin/installer/installer_extract.h"
#include "admin/installer/installer_list.h"
#include "admin/installer/installer_paths.h"
#include "admin/texts/message_texts.h"
#include "service/service_control.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr size_t kErrorRoom = 128;
// The system's own title, for the start as well.
const char kRestartFailureTitle[] = "FAILED TO STOP RAVODU SERVICE";

// The first line of the report of a failed stop or start, by the operation's result.
std::string UpgradeStopFailureLine(ServiceStopResult result) {
    switch (result) {
    case kServiceStopNoManager:
        return "Cannot open Service Control Manager";
    case kServiceStopNoService:
        return "Cannot open RAVODU Service with STOP permission";
    case kServiceStopQueryFailed:
        return "Cannot query RAVODU Service";
    case kServiceStopTimedOut:
        return "Timed out while trying to stop the RAVODU Service";
    case kServiceStopRequestFailed:
        return "ControlService failed in STOP call for RAVODU Service";
    default:
        return "";
    }
}

std::string UpgradeStartFailureLine(ServiceStartResult result) {
    switch (result) {
    case kServiceStartNoManager:
        return "Cannot open Service Control Manager";
    case kServiceStartNoService:
        return "Cannot open RAVODU Service with START permission";
    case kServiceStartQueryFailed:
    case kServiceStartRequeryFailed:
        return "Cannot query RAVODU Service";
    case kServiceStartRequestFailed:
        return "StartService failed for RAVODU Service";
    case kServiceStartNotRunning:
        return "StartService for RAVODU Service timed out";
    default:
        return "";
    }
}

void SetBusy(const PageDialogs& dialogs, bool on) {
    if (dialogs.busy)
        dialogs.busy(on);
}

void StopForUpgrade(const std::string& name, const PageDialogs& dialogs) {
    SetBusy(dialogs, true);
    ServiceStopResult result = ServiceStop(name);
    std::string error =
        result == kServiceStopTimedOut ? "" : FormatSystemError(kThreadLastError, kErrorRoom);
    SetBusy(dialogs, false);
    if (result != kServiceStopped && result != kServiceAlreadyStopped)
        ShowMessageThrough(dialogs,
                           {kRestartFailureTitle, {UpgradeStopFailureLine(result), error}});
}

void StartAfterUpgrade(const std::string& name, const PageDialogs& dialogs) {
    SetBusy(dialogs, true);
    ServiceStartResult result = ServiceStart(name);
    std::string error = FormatSystemError(kThreadLastError, kErrorRoom);
    SetBusy(dialogs, false);
    if (result != kServiceStarted && result != kServiceAlreadyRunning)
        ShowMessageThrough(dialogs,
                           {kRestartFailureTitle, {UpgradeStartFailureLine(result), error}});
}

} // namespace

void UpgradeInstallation(const InstallerState& state, const PageDialogs& dialogs, bool restart) {
    std::optional<std::string> path = ServiceGetBinaryPath(state.service_name);
    if (!path)
        return;
    std::optional<std::string> dir = DirectoryBeforeLastSeparator(*path);
    if (!dir) {
        ShowMessageThrough(
            dialogs, {"SERVICE CONFIGURATION ERROR", {"Service path cannot be relative", *path}});
        return;
    }
    std::error_code ec;
    std::filesystem::current_path(*dir, ec);
    if (ec) {
        ShowMessageThrough(
            dialogs, {"CANNOT CD TO DIRECTORY", {"Cannot change to upgrade directory:", *dir}});
        return;
    }
    if (!restart) {
        ExtractSelectedFiles(state, dialogs, ExtractionScope::whole_installation);
        return;
    }
    // With nothing chosen, the restart is all the upgrade does.
    if (!state.table || !state.archive || CountMarkedFiles(state.table, state.display) == 0) {
        StopForUpgrade(state.service_name, dialogs);
        ExtractSelectedFiles(state, dialogs);
        StartAfterUpgrade(state.service_name, dialogs);
        return;
    }
    // The service stops only once every new file is written, and starts again once they are in
    // place; an upgrade that cannot be written leaves the service and its files alone.
    bool stopped = false;
    ExtractSelectedFiles(state, dialogs, ExtractionScope::whole_installation, [&] {
        StopForUpgrade(state.service_name, dialogs);
        stopped = true;
    });
    if (stopped)
        StartAfterUpgrade(state.service_name, dialogs);
}
