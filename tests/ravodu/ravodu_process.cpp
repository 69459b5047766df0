#include "ravodu_process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::string& dir, const std::vector<std::string>& args,
            const std::string& key_hex, std::string exe = RAVODU_EXE) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (!v.starts_with("VORA_JOB_END_KEY"))
            env_text.push_back(v);
    }
    if (!key_hex.empty())
        env_text.push_back("VORA_JOB_END_KEY=" + key_hex);
    std::vector<char*> env, argv;
    for (auto& v : env_text)
        env.push_back(v.data());
    env.push_back(nullptr);
    std::vector<std::string> all = args;
    argv.push_back(exe.data());
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        execve(exe.c_str(), argv.data(), env.data());
        _exit(127);
    }
    return pid;
}

int wait_exit(pid_t pid, std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

} // namespace

std::string make_temp_dir() {
    std::string base = (std::filesystem::temp_directory_path() / "ravodu-test-XXXXXX").string();
    std::vector<char> t(base.begin(), base.end());
    t.push_back(0);
    return mkdtemp(t.data()) ? std::string(t.data()) : std::string();
}

bool RavoduProcess::start(const std::string& data, const std::vector<std::string>& args,
                          const std::string& key_hex) {
    dir = make_temp_dir();
    std::ofstream(dir + "/server_data") << data;
    std::vector<std::string> all = {"--data", dir + "/server_data", "--port",
                                    "0",      "--port-file",        dir + "/port"};
    all.insert(all.end(), args.begin(), args.end());
    pid = spawn(dir, all, key_hex);
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        std::ifstream in(dir + "/port");
        if (in >> port && port > 0)
            return true;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int RavoduProcess::stop() {
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    int status = wait_exit(pid, std::chrono::seconds(20));
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
    return status;
}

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

std::string RavoduProcess::log() const {
    std::ifstream in(dir + "/ravodu.log");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int run_ravodu(const std::string& dir, const std::vector<std::string>& args,
               const std::string& exe) {
    pid_t pid = exe.empty() ? spawn(dir, args, "") : spawn(dir, args, "", exe);
    return wait_exit(pid, std::chrono::seconds(20));
}

int raw_connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}
