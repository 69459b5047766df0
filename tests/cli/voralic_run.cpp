#include "voralic_run.h"
#include "process_status.h"

#include "child_process.h"
#include "platform/run_program.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The changes of the child's environment: each given value set, each nothing removed.
std::vector<std::string> changes(const std::map<std::string, std::optional<std::string>>& env) {
    std::vector<std::string> out;
    for (const auto& [name, value] : env)
        out.push_back(value ? name + "=" + *value : name);
    return out;
}

// The exit status into run, with the child's peak memory; -1 when it was killed at the time
// limit or past kill_above_kb.
void wait_exit(ProgramChild* child, VoralicRun& run, long kill_above_kb) {
    const auto start = Clock::now();
    auto too_big = [&] {
        return kill_above_kb && ProcessStatusKb(child->pid, "VmRSS") > kill_above_kb;
    };
    ProgramResult result;
    do
        platform_wait_program(child, std::chrono::milliseconds(10), &result);
    while (!result.ended && !too_big());
    const bool killed = !result.ended || result.timed_out;
    if (!result.ended)
        platform_end_program(child, &result);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peak_rss_kb = result.peak_rss_kb;
    run.status = killed ? -1 : ShellStatus(result);
}

} // namespace

VoralicRun run_voralic(const std::vector<std::string>& args, const std::string& dir,
                       const std::map<std::string, std::optional<std::string>>& env,
                       long kill_above_kb) {
    ProgramRun program;
    program.argv = {VORALIC_EXE};
    program.argv.insert(program.argv.end(), args.begin(), args.end());
    program.unset_prefixes = {"VORA_"};
    program.env = changes(env);
    program.dir = dir;
    program.out = program.err = ProgramSink::File;
    program.out_path = dir + "/voralic.out";
    program.err_path = dir + "/voralic.err";
    program.timeout = std::chrono::seconds(60);
    VoralicRun run;
    ProgramChild child;
    ProgramResult started;
    if (platform_start_program(program, &child, &started))
        wait_exit(&child, run, kill_above_kb);
    run.out = slurp(program.out_path);
    run.err = slurp(program.err_path);
    return run;
}
