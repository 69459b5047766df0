// voralic run as a real process with its own environment, its output captured.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct VoralicRun {
    int status = -1; // exit status; -1 when it did not end in time
    std::string out;
    std::string err;
};

// Runs voralic in `dir` with this process's environment less every VORA_ variable, plus `env`
// (a value of nothing removes the variable).
VoralicRun run_voralic(const std::vector<std::string>& args, const std::string& dir,
                       const std::map<std::string, std::optional<std::string>>& env);
