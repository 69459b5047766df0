/*
 * Replaces the files of the installed service in place and, on request, restarts the service
 * around that. The registered binary path gives the directory, which is made current because the
 * extraction writes there. With a restart, the stop runs as a hook inside the extraction, and the
 * start follows only if that hook ran. Faults are collected rather than returned at once, and one
 * of them decides the outcome. Each path ends in a single audit record.
 */
#include "admin/installer/installer_upgrade.h"
#include "admin/texts/refusal.h"

#include "admin/installer/installer_extract.h"
#include "admin/installer/installer_list.h"
#include "admin/installer/installer_paths.h"
#include "admin/texts/message_texts.h"
#include "platform/last_error.h"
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
    // The results that mean success land here; StopForUpgrade returns before asking for their
    // text.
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
    // A failed query before the start request and one after it read the same to the administrator.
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
    // The busy indicator is optional, so a caller without one can leave it unset.
    if (dialogs.busy)
        dialogs.busy(on);
}

// What went wrong in the restart around the upgrade, if anything.
struct RestartFault {
    // kUpgradeDone doubles as "no fault": a default-built value means the step went well or was
    // never run, and kind matters only with another code.
    UpgradeResult code = kUpgradeDone;
    AuditResult kind = AuditResult::Done;
};

// Reads the thread's last error, so it has to be called right after the operation it judges,
// before another call can overwrite that error.
AuditResult FailureKind() {
    return LastErrorIsRefusal(platform_last_error().code) ? AuditResult::Refused
                                                          : AuditResult::Failed;
}

RestartFault StopForUpgrade(const std::string& name, const PageDialogs& dialogs) {
    SetBusy(dialogs, true);
    ServiceStopResult result = ServiceStop(name);
    // Both the kind and the error text are taken before the busy indicator and the message box
    // run, since either could change the last error.
    AuditResult kind = FailureKind();
    // A timeout is told by its first line alone, so no system error text is added.
    std::string error =
        result == kServiceStopTimedOut ? "" : FormatSystemError(kThreadLastError, kErrorRoom);
    SetBusy(dialogs, false);
    // A service that was not running is no fault; StartAfterUpgrade will still start it.
    if (result == kServiceStopped || result == kServiceAlreadyStopped)
        return {};
    ShowMessageThrough(dialogs, {kRestartFailureTitle, {UpgradeStopFailureLine(result), error}});
    return {kUpgradeStopFailed, kind};
}

RestartFault StartAfterUpgrade(const std::string& name, const PageDialogs& dialogs) {
    SetBusy(dialogs, true);
    ServiceStartResult result = ServiceStart(name);
    AuditResult kind = FailureKind();
    std::string error = FormatSystemError(kThreadLastError, kErrorRoom);
    SetBusy(dialogs, false);
    // A service found running is as good as one started here.
    if (result == kServiceStarted || result == kServiceAlreadyRunning)
        return {};
    ShowMessageThrough(dialogs, {kRestartFailureTitle, {UpgradeStartFailureLine(result), error}});
    return {kUpgradeStartFailed, kind};
}

// The upgrade's result: its audit record is written.
ActionOutcome Ended(const std::string& target, const PageDialogs& dialogs, AuditResult kind,
                    UpgradeResult code, const std::string& title) {
    ActionOutcome result{kind, code, title};
    audit_outcome(AuditAction::Upgrade, target, result, dialogs.face);
    return result;
}

// The first fault decides: the extraction's, then the stop's, then the start's.
ActionOutcome Concluded(const std::string& dir, const PageDialogs& dialogs,
                        const ExtractionResult& extracted, RestartFault stop, RestartFault start) {
    // The extraction's fault hides a restart fault in the outcome and the audit record, but the
    // box for the restart fault has already been shown.
    if (extracted.errors != 0)
        return Ended(dir, dialogs, AuditResult::Failed, kUpgradeNotExtracted, extracted.title);
    // The order of this list is the precedence: if both stop and start failed, the outcome carries
    // kUpgradeStopFailed.
    for (const RestartFault& fault : {stop, start})
        if (fault.code != kUpgradeDone)
            return Ended(dir, dialogs, fault.kind, fault.code, kRestartFailureTitle);
    return Ended(dir, dialogs, AuditResult::Done, kUpgradeDone, extracted.title);
}

// The restart around the upgrade: the service stops only once every new file is written, and
// starts again once they are in place; an upgrade that cannot be written leaves the service and
// its files alone.
ActionOutcome RestartedUpgrade(const InstallerState& state, const PageDialogs& dialogs,
                               const std::string& dir) {
    RestartFault stop, start;
    // With nothing chosen, the restart is all the upgrade does.
    if (!state.table || !state.archive || CountMarkedFiles(state.table, state.display) == 0) {
        stop = StopForUpgrade(state.service_name, dialogs);
        // Called even with nothing to extract, because Concluded needs its result. It is declared
        // to report one error in that case, so the outcome is then kUpgradeNotExtracted whatever
        // the restart did.
        ExtractionResult extracted = ExtractMarkedFiles(state, dialogs);
        start = StartAfterUpgrade(state.service_name, dialogs);
        return Concluded(dir, dialogs, extracted, stop, start);
    }
    // Records that the hook ran, not that the service stopped. It stays false when the extraction
    // fails before its renames.
    bool stopped = false;
    ExtractionResult extracted =
        ExtractMarkedFiles(state, dialogs, ExtractionScope::whole_installation, [&] {
            // A failed stop is only kept for Concluded: the hook returns nothing, so it does not
            // call off the renames that follow.
            stop = StopForUpgrade(state.service_name, dialogs);
            stopped = true;
        });
    // If the hook never ran, the service was not touched and must not be started. If it ran, the
    // start is tried even after a failed stop.
    if (stopped)
        start = StartAfterUpgrade(state.service_name, dialogs);
    return Concluded(dir, dialogs, extracted, stop, start);
}

} // namespace

// Checks run from the registration to the directory, and each failure shows its box, writes its
// audit record and returns before a file or the service is touched. The audit target is the most
// exact thing known by then: the service name, the raw path, then the directory.
ActionOutcome UpgradeInstallation(const InstallerState& state, const PageDialogs& dialogs,
                                  bool restart) {
    std::optional<std::string> path = ServiceGetBinaryPath(state.service_name);
    if (!path) {
        // The form offers no upgrade then; a service removed meanwhile is said.
        const char title[] = "NO RAVODU SERVICE";
        ShowMessageThrough(dialogs, {title,
                                     {"No service is installed, so there is no "
                                      "installation to upgrade:",
                                      state.service_name}});
        return Ended(state.service_name, dialogs, AuditResult::Failed, kUpgradeNoService, title);
    }
    std::optional<std::string> dir = DirectoryBeforeLastSeparator(*path);
    if (!dir) {
        const char title[] = "SERVICE CONFIGURATION ERROR";
        ShowMessageThrough(dialogs, {title, {"Service path cannot be relative", *path}});
        return Ended(*path, dialogs, AuditResult::Failed, kUpgradeRelativePath, title);
    }
    std::error_code ec;
    // Has to come before the extraction, which writes into the current directory. The error_code
    // form reports a failure here instead of throwing; the change holds for the whole process.
    std::filesystem::current_path(*dir, ec);
    if (ec) {
        const char title[] = "CANNOT CD TO DIRECTORY";
        ShowMessageThrough(dialogs, {title, {"Cannot change to upgrade directory:", *dir}});
        return Ended(*dir, dialogs, AuditResult::Failed, kUpgradeCannotEnter, title);
    }
    if (!restart) {
        // No hook is passed, so a running service keeps running while its files are replaced.
        ExtractionResult extracted =
            ExtractMarkedFiles(state, dialogs, ExtractionScope::whole_installation);
        // Two empty faults leave the extraction alone to decide the outcome.
        return Concluded(*dir, dialogs, extracted, {}, {});
    }
    return RestartedUpgrade(state, dialogs, *dir);
}
