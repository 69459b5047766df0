#include "voralic_run.h"
#include "process_status.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::vector<std::string>
child_environment(const std::map<std::string, std::optional<std::string>>& env) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        std::string name = v.substr(0, v.find('='));
        if (!name.starts_with("VORA_") && !env.contains(name))
            out.push_back(v);
    }
    for (const auto& [name, value] : env)
        if (value)
            out.push_back(name + "=" + *value);
    return out;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The exit status into run, with the child's peak memory; -1 when it was killed at the time
// limit or past kill_above_kb.
void wait_exit(pid_t pid, VoralicRun& run, long kill_above_kb) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(60);
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    rusage usage{};
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline &&
           !(kill_above_kb && ProcessStatusKb(pid, "VmRSS") > kill_above_kb)) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            run.seconds = seconds();
            run.peak_rss_kb = usage.ru_maxrss;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = seconds();
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
    run.peak_rss_kb = usage.ru_maxrss;
    run.status = -1;
}

} // namespace

VoralicRun run_voralic(const std::vector<std::string>& args, const std::string& dir,
                       const std::map<std::string, std::optional<std::string>>& env,
                       long kill_above_kb) {
    // Everything the child needs is prepared here: the test process has threads.
    std::vector<std::string> env_text = child_environment(env);
    std::vector<char*> envp, argv;
    for (auto& v : env_text)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = VORALIC_EXE;
    std::vector<std::string> all = args;
    argv.push_back(exe.data());
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out_path = dir + "/voralic.out", err_path = dir + "/voralic.err";
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0)
            _exit(126);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(out_fd);
    close(err_fd);
    VoralicRun run;
    if (pid > 0)
        wait_exit(pid, run, kill_above_kb);
    run.out = slurp(out_path);
    run.err = slurp(err_path);
    return run;
}
