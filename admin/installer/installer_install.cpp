#include "admin/installer/installer_install.h"
#include "admin/texts/refusal.h"

#include "admin/installer/installer_extract.h"
#include "admin/texts/message_texts.h"
#include "platform/last_error.h"
#include "platform/path.h"
#include "platform/whole_file.h"
#include "service/license_service.h"
#include "service/service_control.h"

#include <cerrno>

namespace {

constexpr size_t kErrorRoom = 128;

// The copy is the license's: a regular file read without following a link, written whole
// beside the target and renamed over it (a link there is replaced, never written through),
// never executable. False when there is a license that could not be copied.
bool CopyLicense(const std::string& registeredPath, const std::string& dir,
                 const PageDialogs& dialogs) {
    const std::string source = platform_directory_of(registeredPath) + kLicenseFileName;
    std::optional<unsigned> mode = regular_file_mode(source);
    if (!mode && platform_last_error().code == ENOENT) {
        ShowMessageThrough(dialogs,
                           {"MISSING LICENSE FILE!", {"Cannot find source license file", source}});
        return true;
    }
    std::optional<std::string> bytes = mode ? read_whole_file(source) : std::nullopt;
    if (!bytes) {
        ShowMessageThrough(
            dialogs, {"CANNOT READ LICENSE FILE!",
                      {"Cannot open existing license file for reading", source, LastErrorText()}});
        return false;
    }
    const std::string target = platform_join_path(dir, kLicenseFileName);
    // A copy that is there already keeps its readers; its owner may write it from now on.
    unsigned kept = regular_file_mode(target).value_or(*mode) | 0200;
    if (write_whole_file(target, *bytes, WholeFileWrite::replace, nullptr, kept))
        return true;
    ShowMessageThrough(dialogs, {"CANNOT OPEN TARGET LICENSE FILE!",
                                 {"Cannot create license file copy:", target, LastErrorText()}});
    return false;
}

// The installation's result: its audit record is written.
ActionOutcome Ended(const std::string& target, const PageDialogs& dialogs, AuditResult kind,
                    InstallResult code, const std::string& title) {
    ActionOutcome result{kind, code, title};
    audit_outcome(AuditAction::NewInstallation, target, result, dialogs.face);
    return result;
}

AuditResult FailureKind() {
    return LastErrorIsRefusal(platform_last_error().code) ? AuditResult::Refused
                                                          : AuditResult::Failed;
}

// Creates the service for the new installation; a service that could not be created is said.
ActionOutcome CreateService(const InstallerState& state, const PageDialogs& dialogs,
                            const std::string& dir, const std::string& done_title) {
    const std::string executable = platform_join_path(dir, kLicenseServerExe);
    ServiceInstallResult created = ServiceInstallPath(state.service_name, executable);
    std::string error = LastErrorText();
    AuditResult kind = FailureKind();
    ShowMessageThrough(dialogs, {"DEBUG!", {"Installing Service:", executable}});
    if (created == kServiceInstalled)
        return Ended(dir, dialogs, AuditResult::Done, kInstallDone, done_title);
    // The files are in place; the administrator learns that the service is not.
    const char title[] = "CANNOT INSTALL RAVODU SERVICE";
    ShowMessageThrough(dialogs, {title,
                                 {"The files are installed in", dir,
                                  "but the service could not be created for them:", error}});
    return Ended(dir, dialogs, kind, kInstallServiceNotCreated, title);
}

} // namespace

ActionOutcome InstallNewCopy(const InstallerState& state, const PageDialogs& dialogs,
                             const std::optional<std::string>& typed, bool copyLicense,
                             bool reregister) {
    EnteredDirectory entered = EnterDirectory(typed, kInstallationDirectoryTexts);
    if (!entered.path) {
        ShowMessageThrough(dialogs, entered.refusal);
        return Ended(typed.value_or(""), dialogs, AuditResult::Failed, kInstallBadDirectory,
                     entered.refusal.title);
    }
    const std::string& dir = *entered.path;
    const std::string executable = platform_join_path(dir, kLicenseServerExe);
    std::optional<std::string> registered = ServiceGetBinaryPath(state.service_name);
    // A service pointed at a folder without the license it had would serve nothing.
    if (registered && copyLicense && !CopyLicense(*registered, dir, dialogs)) {
        const char title[] = "RAVODU SERVICE NOT CHANGED";
        ShowMessageThrough(dialogs,
                           {title,
                            {"The license file was not copied, so nothing was installed in", dir,
                             "The service still runs from", *registered}});
        return Ended(dir, dialogs, AuditResult::Failed, kInstallLicenseNotCopied, title);
    }
    // The service is created or pointed here only once every file of it is in place.
    ExtractionResult extracted =
        ExtractMarkedFiles(state, dialogs, ExtractionScope::whole_installation);
    if (extracted.errors != 0)
        return Ended(dir, dialogs, AuditResult::Failed, kInstallNotExtracted, extracted.title);
    if (!registered)
        return CreateService(state, dialogs, dir, extracted.title);
    if (reregister && ServiceSetBinaryPath(state.service_name, executable) != kServiceChanged) {
        AuditResult kind = FailureKind();
        const char title[] = "CANNOT POINT SERVICE TO NEW DIRECTORY";
        ShowMessageThrough(dialogs, {title,
                                     {"Failed to change RAVODU Service definition",
                                      FormatSystemError(kThreadLastError, kErrorRoom)}});
        return Ended(dir, dialogs, kind, kInstallServiceNotRepointed, title);
    }
    return Ended(dir, dialogs, AuditResult::Done, kInstallDone, extracted.title);
}
