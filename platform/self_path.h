// Paths of the running program and of the system, in place of GetModuleFileName and
// GetWindowsDirectory.
#pragma once

#include <string>

// The full path of the running executable; empty (and the last error set) when it cannot be read.
std::string platform_executable_path();

// The Windows directory, or "/etc/" in its place; always ending in a separator.
std::string platform_system_dir();
