/*
 * Runs the current program's own binary again as a child, with its output discarded and its errors
 * written to a file, and returns the child's exit code. qzRunSelf builds the argument and
 * environment arrays and spawns; waitForChild then polls until the child ends or its time is up. A
 * failed spawn, a timeout and a death by signal all give -1.
 */
#include "tests/gui_harness/child_process.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Waits for the child with a deadline; a child that hangs is killed and reported as -1.
int waitForChild(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Blocks until the killed child is collected, so that no zombie is left.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int qzRunSelf(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& errPath, int timeoutMs) {
    // A setting given replaces the one inherited: the first of a name is the one read.
    auto given = [&](const std::string& entry) {
        // Keeps the "=" in the name, so that a given "VORA_FILE=x" does not displace an inherited
        // "VORA_FILE_DIR=y".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        return std::any_of(env.begin(), env.end(),
                           [&](const std::string& e) { return e.starts_with(name); });
    };
    std::vector<std::string> all;
    for (char** e = environ; *e != nullptr; ++e)
        if (!given(*e))
            all.emplace_back(*e);
    all.insert(all.end(), env.begin(), env.end());
    // Holds pointers into the strings of `all`, which must not change or go away before the spawn.
    std::vector<char*> envp;
    for (std::string& e : all)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::vector<std::string> words = args;
    std::vector<char*> argv = {self.data()};
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid > 0 ? waitForChild(pid, timeoutMs) : -1;
}
