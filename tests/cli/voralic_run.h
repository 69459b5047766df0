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
    double seconds = 0;   // from the start to the end (or to the kill at the time limit)
    long peak_rss_kb = 0; // the child's largest resident set
};

// Runs voralic in `dir` with this process's environment less every VORA_ variable, plus `env`
// (a value of nothing removes the variable). With `kill_above_kb`, a child whose resident set
// grows past it is killed at once (status -1), so a runaway cannot take the machine's memory.
VoralicRun run_voralic(const std::vector<std::string>& args, const std::string& dir,
                       const std::map<std::string, std::optional<std::string>>& env,
                       long kill_above_kb = 0);

// The same with standard input read from the file at input_path (a shell redirects it).
VoralicRun run_voralic_with_input(const std::vector<std::string>& args, const std::string& dir,
                                  const std::map<std::string, std::optional<std::string>>& env,
                                  const std::string& input_path);

// voralic on a pseudo-terminal of its own (its controlling terminal, standard input, output and
// error), in `dir`, with this process's environment: each time the terminal shows `prompt`,
// the next of `answers` is typed. `out` is everything the terminal showed.
VoralicRun run_voralic_on_terminal(const std::vector<std::string>& args, const std::string& dir,
                                   const std::string& prompt,
                                   const std::vector<std::string>& answers);
