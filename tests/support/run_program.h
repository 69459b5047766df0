// Another program run to its end, as a user runs it from a shell.
#pragma once

#include <string>
#include <vector>

// Runs argv[0] (a path) with the rest as its arguments, its standard output and error into
// output (lines ending in LF alone, as on POSIX, where Windows' C run-time writes CR LF); the
// exit status, or -1 when it could not start or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, std::string& output);
