/*
 * Cuts a binary path down to its directory: "/a/b.exe" gives "/a", "/b.exe" an empty string, and
 * "b.exe" nothing.
 */
#include "admin/installer/installer_paths.h"

#include "platform/path.h"

std::optional<std::string> DirectoryBeforeLastSeparator(const std::string& path) {
    std::string dir = platform_directory_of(path);
    if (dir.empty())
        return std::nullopt;
    dir.pop_back();
    return dir;
}

std::string ShownInstallationDirectory(const std::string& binaryPath) {
    return DirectoryBeforeLastSeparator(binaryPath).value_or("");
}
