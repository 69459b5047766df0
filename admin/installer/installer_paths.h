// The installer's view of a service's registered binary path.
#pragma once

#include <optional>
#include <string>

// The installation directory as the form shows it: without its final separator.
std::string ShownInstallationDirectory(const std::string& binaryPath);

// The directory before the last separator, or nothing when the path has none.
std::optional<std::string> DirectoryBeforeLastSeparator(const std::string& path);
