// A copy of the test program run as a child, for the cases that end the process.
#pragma once

#include <string>
#include <vector>

// Runs this test program again with args and env (NAME=VALUE entries added to ours), its
// output discarded and its standard error written to errPath. Returns its exit code, or -1
// when it did not start, was killed or had not ended within timeoutMs (it is then killed).
int qzRunSelf(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& errPath, int timeoutMs);
