// The binary path of a Windows service as its manager keeps it: a command line.
#pragma once

#include <string>

// The path in quotes, unless it is quoted already. Unquoted, the manager would split
// "C:\Program Files\VORA\RAVODU.EXE" at its blank and first try C:\Program.exe, which anyone
// who may write to C:\ could plant.
std::string win32_quoted_command(const std::string& path);

// The path of a command that win32_quoted_command made, so that it splits at its last separator
// as before; a command without quotes is given back as it is.
std::string win32_unquoted_command(const std::string& command);
