// Joining and splitting the installer's paths with the platform's separator.
#pragma once

#include <optional>
#include <string>

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// dir and name with one separator between them: none is added when dir already ends with one.
std::string JoinInDirectory(const std::string& dir, const std::string& name);

// The directory of a service's registered binary path, up to and including its last separator;
// a path that ends with a separator is kept whole, one without any gives "".
std::string InstallationDirectory(const std::string& binaryPath);

// The installation directory as the form shows it: without its final separator.
std::string ShownInstallationDirectory(const std::string& binaryPath);

// The directory before the last separator, or nothing when the path has none.
std::optional<std::string> DirectoryBeforeLastSeparator(const std::string& path);
