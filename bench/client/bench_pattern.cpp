// pattern_match against the C library's regexec on the patterns the program uses, in one run.
// Prints nanoseconds per call and the ratio ours / regexec (below 1: ours is faster).
// "ours" matches the same pattern call after call, so it reuses its compiled form;
// "ours, compiled each call" alternates with another pattern, as the directive reader does.
#include "client/pattern.h"

#include <regex.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times two matchers over a fixed table of patterns and sample subjects and prints one row per
// pattern. Both go through the same timing loop, so their figures differ only in the call made on
// each subject, and each result feeds a shared volatile counter. The main loop measures a pattern
// three ways before it prints, then gathers the ratios for the closing verdict. A case needs at
// least one subject, because the subject count divides the time.
struct Case {
    const char* name;
    const char* pattern;
    int groups;
    std::vector<std::string> subjects;
};

// Every case but "path beside executable" mixes subjects that match with ones that do not, so the
// average covers failing calls too.
std::vector<Case> program_patterns() {
    // A 72-character path: the greedy group has to run to the last slash and so takes 64
    // characters.
    std::string long_path = "/home/user/" + std::string(40, 'd') + "/vora/program/manager";
    return {
        {"job line",
         "^[ \t]*\\([1-9][0-9]*\\)@\\([^ \t]*\\).*",
         2,
         {"   4711@workstation7 alice  cad_suite 2 licenses since 09:14", "RUNNING",
          "   No entries."}},
        {"vendor header",
         "^\\([^ ]*\\)  *'.*",
         1,
         {"acme 'Acme Engineering Inc.' (/usr/local/vora/server_data)", "  cad_suite 10 licenses"}},
        {"product line",
         "^   *\\([^ ]*\\).*",
         1,
         {"   cad_suite   10 of 12 in use, expires 2031-12-31", "acme 'Acme' (x)"}},
        {"server line",
         "^ *SERVER [123]: *\\([^ ][^ ]*\\)",
         1,
         {"  SERVER 2:   2000@beta.example.org up", "  PROXY FOR: gamma", "VERSION 3.1"}},
        {"proxy line",
         "^ *PROXY FOR: *\\(.*\\)",
         1,
         {"  PROXY FOR: 2000@gamma.example.org", "  SERVER 1: alpha"}},
        {"directive LICENSE_SERVER",
         "^#LICENSE_SERVER:[ \t]*\\(.*\\)",
         1,
         {"#LICENSE_SERVER: alpha::beta:gamma", "#LICENSE_PORT: 2000",
          "# a comment line of the directive file"}},
        {"directive LICENSE_PORT",
         "^#LICENSE_PORT:[ \t]*\\(.*\\)",
         1,
         {"#LICENSE_PORT: 2000", "#LICENSE_SERVER: alpha"}},
        {"server_data HOST",
         "^[ \t]*HOST\\([1-3]\\{0,1\\}\\):[ \t]*\\(.*\\)",
         2,
         {"HOST2: thor.example.org", "PORT2: 2000", "FEATURE cad_suite acme 10 31-dec-2031"}},
        {"server_data PORT",
         "^[ \t]*PORT\\([1-3]\\{0,1\\}\\):[ \t]*\\(.*\\)",
         2,
         {"PORT2: 2000", "HOST2: thor", "FEATURE cad_suite acme 10 31-dec-2031"}},
        {"path beside executable", "\\(.*\\)/.*", 1, {"/opt/vora/bin/manager", long_path}},
        {"path in program dir",
         "^\\(.*\\)/[Pp][Rr][Oo][Gg][Rr][Aa][Mm]/VORA_FILE$",
         1,
         {"/opt/vora/program/VORA_FILE", "/opt/vora/bin/VORA_FILE"}},
    };
}

using Clock = std::chrono::steady_clock;

// Takes the fastest of five passes, since interruptions only ever add time; a one-off cost in the
// first pass drops out as well.
template <typename Body> double best_ns_per_call(const Case& c, int rounds, Body body) {
    double best = 1e18;
    for (int r = 0; r < 5; ++r) {
        auto start = Clock::now();
        for (int i = 0; i < rounds; ++i)
            for (const std::string& s : c.subjects)
                body(s);
        std::chrono::duration<double, std::nano> took = Clock::now() - start;
        // With 20000 rounds and three subjects, a pass is divided by 60000 calls.
        best = std::min(best, took.count() / (rounds * static_cast<double>(c.subjects.size())));
    }
    return best;
}

// Being volatile, it forces every result to be used, so the compiler cannot drop the timed calls.
volatile std::size_t sink;

double time_ours(const Case& c, int rounds, bool alternate) {
    return best_ns_per_call(c, rounds, [&](const std::string& s) {
        const char* whole = nullptr;
        const char* g1 = nullptr;
        const char* g2 = nullptr;
        const char* end = pattern_match(s.c_str(), c.pattern, &whole, &g1, &g2);
        sink = sink + (end != nullptr);
        // This second call runs inside the timed body but is not counted in the divisor, so its
        // cost is part of the figure per subject.
        if (alternate)
            sink = sink + (pattern_match("", "x") != nullptr);
    });
}

double time_regexec(const Case& c, int rounds) {
    // Compiled once, outside the clock: the regexec figure holds matching alone.
    regex_t re;
    if (regcomp(&re, c.pattern, 0) != 0) {
        std::printf("regcomp failed on %s\n", c.pattern);
        // A zero here makes both ratios infinite, so the pattern counts as slower and the goal as
        // not met.
        return 0;
    }
    double ns = best_ns_per_call(c, rounds, [&](const std::string& s) {
        // Room for the whole match and two groups, the most a case in the table has.
        regmatch_t m[3];
        sink = sink + (regexec(&re, s.c_str(), static_cast<std::size_t>(c.groups) + 1, m, 0) == 0);
    });
    regfree(&re);
    return ns;
}

} // namespace

int main() {
    const int rounds = 20000;
    std::printf("%-26s %10s %10s %8s %14s %8s\n", "pattern", "ours ns", "regexec ns", "ratio",
                "ours+compile", "ratio");
    bool slower = false;
    std::vector<double> ratios;
    for (const Case& c : program_patterns()) {
        double ours = time_ours(c, rounds, false);
        double compiled = time_ours(c, rounds, true);
        double theirs = time_regexec(c, rounds);
        std::printf("%-26s %10.1f %10.1f %8.3f %14.1f %8.3f\n", c.name, ours, theirs, ours / theirs,
                    compiled, compiled / theirs);
        slower = slower || ours > theirs || compiled > theirs;
        // The worse of the two ways counts: 50 ns and 120 ns against 100 ns give 1.2.
        ratios.push_back(std::max(ours, compiled) / theirs);
    }
    std::printf(slower ? "ours is slower on at least one pattern\n"
                       : "ours is not slower than regexec on any pattern\n");
    // Sorting puts the median of the 11 ratios at index 5 and the slowest last.
    std::sort(ratios.begin(), ratios.end());
    std::printf("pattern matcher/regexec: %.2f median over the patterns, %.2f the slowest "
                "(goal <= 1.0): %s\n",
                ratios[ratios.size() / 2], ratios.back(), slower ? "NOT MET" : "met");
    // The verdict is only printed; the exit status stays 0 when the goal is missed.
    return 0;
}
