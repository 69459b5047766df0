/*
 * Splits and joins paths purely as text at kPathSeparator, without looking at the disk.
 */
#include "app/installer_paths.h"

std::string JoinInDirectory(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == kPathSeparator)
        return dir + name;
    return dir + kPathSeparator + name;
}

// For example, with '/' as separator, /opt/ravodu/server gives /opt/ravodu/.
std::string InstallationDirectory(const std::string& binaryPath) {
    size_t last = binaryPath.rfind(kPathSeparator);
    return last == std::string::npos ? std::string() : binaryPath.substr(0, last + 1);
}

std::string ShownInstallationDirectory(const std::string& binaryPath) {
    std::string dir = InstallationDirectory(binaryPath);
    if (!dir.empty())
        dir.pop_back();
    return dir;
}

// An empty result differs from none: "/x" gives "", "x" gives nothing.
std::optional<std::string> DirectoryBeforeLastSeparator(const std::string& path) {
    size_t last = path.rfind(kPathSeparator);
    if (last == std::string::npos)
        return std::nullopt;
    return path.substr(0, last);
}
