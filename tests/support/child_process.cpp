/*
 * Runs a program in the background for a test and follows it through its log file. start() fills
 * the handle that running() and stop() work on, and the destructor calls stop(), so a test that
 * returns early still ends its child.
 */
#include "child_process.h"

#include "file_text.h"

#include <filesystem>
#include <thread>

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& dir,
                         const std::string& log) {
    log_path = log;
    std::error_code ignored;
    std::filesystem::remove(log_path, ignored); // a line of an earlier run must not be taken
    ProgramRun run;
    run.argv = argv;
    run.dir = dir;
    run.out = run.err = ProgramSink::File;
    run.out_path = run.err_path = log_path;
    ProgramResult result;
    return platform_start_program(run, &program, &result);
}

std::optional<std::vector<std::string>>
ChildProcess::wait_for_log(const std::regex& pattern, std::chrono::milliseconds limit) {
    // Each pass reads the whole log, so a line written before this call matches too. A limit of
    // zero returns nothing without reading.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text = ReadFile(log_path);
        std::smatch m;
        if (std::regex_search(text, m, pattern))
            return std::vector<std::string>(m.begin(), m.end());
        if (!running())
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

bool ChildProcess::running() {
    if (platform_program_running(program))
        return true;
    ProgramResult ended;
    platform_wait_program(&program, std::chrono::milliseconds(0), &ended);
    return false;
}

int ChildProcess::stop() {
    // Without a process id there is nothing to ask or wait for.
    if (program.pid <= 0)
        return -1;
    platform_ask_program_to_end(program);
    ProgramResult result;
    platform_wait_program(&program, std::chrono::seconds(20), &result);
    if (result.ended)
        return ShellStatus(result);
    platform_end_program(&program, &result);
    return -1;
}

ChildProcess::~ChildProcess() {
    stop();
}

std::string ChildProcess::log() const {
    return ReadFile(log_path);
}

int ShellStatus(const ProgramResult& result) {
    // A program ended by SIGTERM, signal 15, gives 143; one that exits with 3 gives 3.
    return result.signal != 0 ? 128 + result.signal : result.exit_status;
}
