/*
 * Installs the server's programs into a typed directory and ties the service definition to it. The
 * directory check comes first, so a rejected directory leaves the service untouched; it also makes
 * the directory current, which the extraction relies on. The registered path is read before
 * anything changes it, because it locates the license file to copy.
 */
#include "app/installer/installer_install.h"

#include "app/installer/installer_extract.h"
#include "app/message_texts.h"
#include "platform/path.h"
#include "platform/whole_file.h"
#include "service/license_service.h"
#include "service/service_control.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr size_t kErrorRoom = 128;

// An existing copy may be read-only; its owner gets the right to write it, nobody else.
void MakeWritableForOwner(const std::string& path) {
    // Errors are dropped here: a target that stays read-only shows up when the write that follows
    // fails.
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
}

void CopyLicense(const std::string& registeredPath, const std::string& dir,
                 const PageDialogs& dialogs) {
    // The name is appended without a separator, so platform_directory_of has to return the final
    // one.
    const std::string source = platform_directory_of(registeredPath) + kLicenseFileName;
    std::error_code ec;
    if (!fs::exists(source, ec)) {
        ShowMessageThrough(dialogs,
                           {"MISSING LICENSE FILE!", {"Cannot find source license file", source}});
        return;
    }
    // Read whole before the target is touched, so an unreadable source leaves an existing copy as
    // it was.
    std::optional<std::string> bytes = read_whole_file(source);
    if (!bytes) {
        ShowMessageThrough(dialogs, {"CANNOT READ LICENSE FILE!",
                                     {"Cannot open existing license file for reading", source}});
        return;
    }
    const std::string target = platform_join_path(dir, kLicenseFileName);
    MakeWritableForOwner(target);
    if (!write_whole_file(target, *bytes, WholeFileWrite::in_place))
        ShowMessageThrough(dialogs, {"CANNOT OPEN TARGET LICENSE FILE!",
                                     {"Cannot create license file copy:", target}});
}

} // namespace

void InstallNewCopy(const InstallerState& state, const PageDialogs& dialogs,
                    const std::optional<std::string>& typed, bool copyLicense, bool reregister) {
    std::optional<std::string> dir =
        EnterTypedDirectory(typed, kInstallationDirectoryTexts, dialogs);
    if (!dir)
        return;
    // Built from the absolute path, since this string goes into the service definition.
    const std::string executable = platform_join_path(*dir, kLicenseServerExe);
    std::optional<std::string> registered = ServiceGetBinaryPath(state.service_name);
    if (!registered) {
        ServiceInstallPath(state.service_name, executable);
        // With no registered service there is no old directory, so copyLicense has no effect in
        // that case.
        ShowMessageThrough(dialogs, {"DEBUG!", {"Installing Service:", executable}});
    } else if (copyLicense) {
        CopyLicense(*registered, *dir, dialogs);
    }
    ExtractSelectedFiles(state, dialogs);
    if (reregister && ServiceSetBinaryPath(state.service_name, executable) != 0)
        ShowMessageThrough(dialogs, {"CANNOT POINT SERVICE TO NEW DIRECTORY",
                                     {"Failed to change RAVODU Service definition",
                                      FormatSystemError(-1, kErrorRoom)}});
}
