/*
 * Forks and execs a program with its output in a log file, then polls that file and the process to
 * follow it. start() comes first, since it sets the pid and log path the other calls share. A pid
 * of zero or less means there is no child; running() and stop() reset it once they have reaped the
 * child, so a recycled pid is never signalled.
 */
#include "child_process.h"

#include "file_text.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Returns -2 when the limit passes, which no real result equals: those are 0 to 255, or 128 plus
// the signal, such as 143 for SIGTERM.
int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -2;
}

} // namespace

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& dir,
                         const std::string& log) {
    log_path = log;
    unlink(log_path.c_str()); // a line of an earlier run must not be taken for this one's
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        // dup2 clears close-on-exec on descriptors 1 and 2, so they survive this call while fd
        // closes.
        execv(raw[0], raw.data());
        _exit(127);
    }
    return pid > 0;
}

std::optional<std::vector<std::string>>
ChildProcess::wait_for_log(const std::regex& pattern, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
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
    if (pid <= 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return false;
    }
    return true;
}

int ChildProcess::stop() {
    // Covers a second stop() and a child running() already reaped, so the destructor can call it
    // unconditionally.
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    int status = wait_exit(pid, std::chrono::seconds(20));
    if (status == -2) {
        kill(pid, SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait ends and leaves no zombie.
        waitpid(pid, nullptr, 0);
        status = -1;
    }
    pid = -1;
    return status;
}

ChildProcess::~ChildProcess() {
    stop();
}

std::string ChildProcess::log() const {
    return ReadFile(log_path);
}

bool ExporterProcess::start(const std::vector<std::string>& flags, const std::string& dir) {
    std::vector<std::string> argv = {VORA_EXPORTER_EXE, "--web.listen-address=127.0.0.1:0"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    if (!child.start(argv, dir, dir + "/exporter.log"))
        return false;
    auto m = child.wait_for_log(std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"),
                                std::chrono::seconds(20));
    if (!m)
        return false;
    port = std::stoi((*m)[1]);
    return true;
}

std::string ExporterProcess::url() const {
    return "http://127.0.0.1:" + std::to_string(port);
}
