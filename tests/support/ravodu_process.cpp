/*
 * Each server gets a fresh temporary folder that holds its data, its port file and its log.
 * Starting it means writing the data, launching the program and polling the port file until a
 * usable port appears; stopping it means asking first and forcing after a time limit. The one-shot
 * run shares the same launch settings and waiting, but works in a folder its caller owns.
 */
#include "ravodu_process.h"

#include "child_process.h"
#include "temp_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// exe in dir with args, and VORA_JOB_END_KEY=key_hex when that is not empty (else without the
// setting), with at most `files` open files when that is not 0 (POSIX).
ProgramRun ravodu_run(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& key_hex, const std::string& exe, long files) {
    ProgramRun run;
    run.argv = {exe};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    // A bare name, without an equals sign, stands for taking the variable out of the child's
    // environment.
    run.env = {key_hex.empty() ? "VORA_JOB_END_KEY" : "VORA_JOB_END_KEY=" + key_hex};
    run.dir = dir;
#ifdef _WIN32
    // The test runner's output stays out of its hands: a server that outlived the test would
    // hold it open.
    run.out = run.err = ProgramSink::Discard;
#else
    run.out = run.err = ProgramSink::Inherit;
#endif
    run.open_file_limit = files;
    return run;
}

// The exit status within limit, or -1.
int wait_ravodu(ProgramChild* process, std::chrono::seconds limit) {
    ProgramResult result;
    platform_wait_program(process, limit, &result);
    return result.ended ? ShellStatus(result) : -1;
}

} // namespace

// A failure comes back as an empty string instead of an exception.
std::string make_temp_dir() {
    try {
        return MakeTempFolder("ravodu-test").string();
    } catch (const std::exception&) {
        return std::string();
    }
}

bool RavoduProcess::start(const std::string& data, const std::vector<std::string>& args,
                          const std::string& key_hex) {
    dir = make_temp_dir();
    std::ofstream(dir + "/server_data") << data;
    // Port 0 lets the system choose, so parallel tests do not collide; the port file is how the
    // choice gets back here.
    std::vector<std::string> all = {"--data", dir + "/server_data", "--port",
                                    "0",      "--port-file",        dir + "/port"};
    all.insert(all.end(), args.begin(), args.end());
    ProgramResult started;
    if (!platform_start_program(ravodu_run(dir, all, key_hex, RAVODU_EXE, open_file_limit),
                                &process, &started))
        return false;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        // Opened afresh on each try, since the file appears only when the server has written it;
        // until then the read fails and the loop goes on.
        std::ifstream in(dir + "/port");
        if (in >> port && port > 0)
            return true;
        // A server that ended early is noticed here instead of after the full 20 seconds, and the
        // zero wait collects its result.
        if (!platform_program_running(process)) {
            platform_wait_program(&process, std::chrono::seconds(0), &started);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The server may still be running here; the destructor's stop ends it.
    return false;
}

int RavoduProcess::stop() {
    if (process.pid <= 0)
        return -1;
    platform_ask_program_to_end(process);
    int status = wait_ravodu(&process, std::chrono::seconds(20));
    // Not ended in 20 seconds: it is ended by force so that it does not outlive the test, and the
    // caller still gets -1.
    if (status == -1) {
        ProgramResult ended;
        platform_end_program(&process, &ended);
    }
    return status;
}

// The server is stopped before its working directory is removed, or it could still be writing
// there.
RavoduProcess::~RavoduProcess() {
    stop();
    if (!dir.empty())
        std::filesystem::remove_all(dir);
}

ServerEntry RavoduProcess::entry() const {
    ServerEntry e;
    e.member_count = 1;
    e.members[0] = ServerMember{"127.0.0.1", port};
    return e;
}

// Gives an empty string when there is no log file.
std::string RavoduProcess::log() const {
    std::ifstream in(dir + "/ravodu.log");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int run_ravodu(const std::string& dir, const std::vector<std::string>& args,
               const std::string& exe) {
    ProgramChild process;
    ProgramResult started;
    if (!platform_start_program(ravodu_run(dir, args, "", exe.empty() ? RAVODU_EXE : exe, 0),
                                &process, &started))
        return -1;
    int status = wait_ravodu(&process, std::chrono::seconds(20));
    if (status == -1) {
        ProgramResult ended;
        platform_end_program(&process, &ended);
    }
    return status;
}
