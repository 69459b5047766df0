/*
 * Runs voralic as a child process and hands back its exit status, output and timing. Runs without
 * a terminal build an argument list and share one path: start the child with its output going to
 * files, poll it until it ends or has to be killed, then read the files back. The terminal run has
 * its own loop instead, which collects what the terminal shows and types an answer after each
 * prompt. Both paths stop after 60 seconds, and a child that cannot be started leaves the result's
 * status at -1.
 */
#include "voralic_run.h"
#include "process_status.h"

#include "child_process.h"
#include "platform/run_program.h"
#include "terminal_program.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The changes of the child's environment: each given value set, each nothing removed.
std::vector<std::string> changes(const std::map<std::string, std::optional<std::string>>& env) {
    // An entry without "=" asks for removal: A with value 1 becomes "A=1", B with nothing becomes
    // "B", and B with an empty string becomes "B=", which stays set.
    std::vector<std::string> out;
    for (const auto& [name, value] : env)
        out.push_back(value ? name + "=" + *value : name);
    return out;
}

// The exit status into run, with the child's peak memory; -1 when it was killed at the time
// limit or past kill_above_kb.
void wait_exit(ProgramChild* child, VoralicRun& run, long kill_above_kb) {
    const auto start = Clock::now();
    // A limit of 0 turns the memory check off.
    auto too_big = [&] {
        return kill_above_kb && ProcessStatusKb(child->pid, "VmRSS") > kill_above_kb;
    };
    ProgramResult result;
    // Waiting in slices of 10 ms lets the memory be sampled in between, so a child can pass the
    // limit briefly before it is noticed.
    do
        platform_wait_program(child, std::chrono::milliseconds(10), &result);
    while (!result.ended && !too_big());
    // Worked out before platform_end_program is given result to write into. The loop leaves with
    // the child not ended only when it grew too big.
    const bool killed = !result.ended || result.timed_out;
    if (!result.ended)
        platform_end_program(child, &result);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peak_rss_kb = result.peak_rss_kb;
    run.status = killed ? -1 : ShellStatus(result);
}

VoralicRun run_argv(const std::vector<std::string>& argv, const std::string& dir,
                    const std::map<std::string, std::optional<std::string>>& env,
                    long kill_above_kb) {
    ProgramRun program;
    program.argv = argv;
    program.unset_prefixes = {"VORA_"};
    program.env = changes(env);
    program.dir = dir;
    // With files instead of pipes, the child cannot block on a full pipe while wait_exit merely
    // polls. The names are fixed, so two runs at the same time need different folders.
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

// What the terminal shows within the time left, appended to `shown`; false at its end.
bool read_terminal(int terminal, std::string& shown, Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pollfd p{terminal, POLLIN, 0};
    // Less than a millisecond left counts as none; a poll that times out or fails ends the reading
    // too.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char buf[4096];
    const ssize_t n = read(terminal, buf, sizeof buf);
    if (n <= 0)
        return false; // EIO once the last writer closed the terminal
    shown.append(buf, static_cast<size_t>(n));
    return true;
}

} // namespace

VoralicRun run_voralic(const std::vector<std::string>& args, const std::string& dir,
                       const std::map<std::string, std::optional<std::string>>& env,
                       long kill_above_kb) {
    std::vector<std::string> argv = {VORALIC_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_argv(argv, dir, env, kill_above_kb);
}

VoralicRun run_voralic_with_input(const std::vector<std::string>& args, const std::string& dir,
                                  const std::map<std::string, std::optional<std::string>>& env,
                                  const std::string& input_path) {
    // The shell takes VORALIC_EXE as $0 and the arguments as "$@", so nothing needs quoting. exec
    // puts voralic in the shell's own process, so the status and memory measured are voralic's.
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$VORALIC_INPUT\"",
                                     VORALIC_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    auto with_input = env;
    // The name begins with VORAL, not VORA_, so the prefix that run_argv removes does not cover
    // it.
    with_input["VORALIC_INPUT"] = input_path;
    return run_argv(argv, dir, with_input, 0);
}

VoralicRun run_voralic_on_terminal(const std::vector<std::string>& args, const std::string& dir,
                                   const std::string& prompt,
                                   const std::vector<std::string>& answers) {
    std::vector<std::string> argv = {VORALIC_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    VoralicRun run;
    TerminalProgram voralic;
    if (!StartOnTerminal(argv, dir, voralic))
        return run;
    const int terminal = voralic.terminal;
    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(60);
    // seen is where the search for the next prompt begins in run.out; searching all the collected
    // text finds a prompt that was split between two reads.
    size_t answered = 0, seen = 0;
    while (read_terminal(terminal, run.out, until)) {
        size_t at;
        // One read can bring several prompts, and each is answered once because seen moves past
        // it: a 5-character prompt found at 20 puts seen at 25. Answers are written as they are,
        // so each must carry its own newline.
        while (answered < answers.size() &&
               (at = run.out.find(prompt, seen)) != std::string::npos) {
            seen = at + prompt.size();
            const std::string& a = answers[answered++];
            if (write(terminal, a.data(), a.size()) < 0)
                break;
        }
    }
    // The loop also ends when the terminal closes, so the clock tells whether the time limit was
    // what ended it.
    run.status = EndTerminalProgram(voralic, Clock::now() >= until);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}
