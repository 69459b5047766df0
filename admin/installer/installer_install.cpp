#include "admin/installer/installer_install.h"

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

} // namespace

void InstallNewCopy(const InstallerState& state, const PageDialogs& dialogs,
                    const std::optional<std::string>& typed, bool copyLicense, bool reregister) {
    std::optional<std::string> dir =
        EnterTypedDirectory(typed, kInstallationDirectoryTexts, dialogs);
    if (!dir)
        return;
    const std::string executable = platform_join_path(*dir, kLicenseServerExe);
    std::optional<std::string> registered = ServiceGetBinaryPath(state.service_name);
    // A service pointed at a folder without the license it had would serve nothing.
    if (registered && copyLicense && !CopyLicense(*registered, *dir, dialogs)) {
        ShowMessageThrough(dialogs,
                           {"RAVODU SERVICE NOT CHANGED",
                            {"The license file was not copied, so nothing was installed in", *dir,
                             "The service still runs from", *registered}});
        return;
    }
    // The service is created or pointed here only once every file of it is in place.
    if (ExtractSelectedFiles(state, dialogs, ExtractionScope::whole_installation) != 0)
        return;
    if (!registered) {
        ServiceInstallPath(state.service_name, executable);
        ShowMessageThrough(dialogs, {"DEBUG!", {"Installing Service:", executable}});
        return;
    }
    if (reregister && ServiceSetBinaryPath(state.service_name, executable) != kServiceChanged)
        ShowMessageThrough(dialogs, {"CANNOT POINT SERVICE TO NEW DIRECTORY",
                                     {"Failed to change RAVODU Service definition",
                                      FormatSystemError(kThreadLastError, kErrorRoom)}});
}
