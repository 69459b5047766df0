#include "ravodu_process.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#ifdef _WIN32
#include "platform/run_program.h"
#include "platform/self_path.h"
#include "platform/win32/wide.h"
#include "temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <map>
#else
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How the server is started and ended, in a POSIX and a Win32 form:
//   spawn_ravodu: exe in dir with args, and VORA_JOB_END_KEY=key_hex when that is not empty
//     (else without the setting), with at most `files` open files when that is not 0 (POSIX);
//     its process id, or -1;
//   ravodu_ended: whether the process has ended (it is then gone);
//   wait_ravodu: the exit status within limit, or -1;
//   end_ravodu: asks the process to end (hard: at once) without waiting.
#ifdef _WIN32
// The open handle of each started server: while it is open, its id names no other process.
std::map<pid_t, HANDLE>& handles() {
    static std::map<pid_t, HANDLE> open;
    return open;
}

HANDLE handle_of(pid_t pid) {
    auto at = handles().find(pid);
    return at == handles().end() ? nullptr : at->second;
}

void forget(pid_t pid) {
    if (HANDLE h = handle_of(pid)) {
        CloseHandle(h);
        handles().erase(pid);
    }
}

// This process's environment without VORA_JOB_END_KEY, with the key's setting when there is
// one, as CreateProcessW takes it: NUL-ended entries and one more NUL.
std::wstring environment_with_key(const std::string& key_hex) {
    std::wstring block;
    wchar_t* all = GetEnvironmentStringsW();
    for (const wchar_t* e = all; e != nullptr && *e != L'\0'; e += wcslen(e) + 1)
        if (std::wstring_view(e).find(L"VORA_JOB_END_KEY=") != 0)
            block.append(e).push_back(L'\0');
    FreeEnvironmentStringsW(all);
    if (!key_hex.empty())
        block.append(L"VORA_JOB_END_KEY=" + platform_wide(key_hex)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// The build names its programs by paths without a drive; they lie on the drive of this test
// program, wherever the test has made its working directory since.
std::wstring program_path(const std::string& exe) {
    std::wstring program = platform_wide(exe);
    std::replace(program.begin(), program.end(), L'/', L'\\');
    const std::wstring self = platform_wide(platform_executable_path());
    if (program.starts_with(L"\\") && !program.starts_with(L"\\\\") && self.size() > 2 &&
        self[1] == L':')
        program.insert(0, self.substr(0, 2));
    return program;
}

// Every started server belongs to one job that ends them all when this test program ends,
// however it ends: a server left running would hold the test runner's output open.
HANDLE servers_job() {
    static const HANDLE job = [] {
        HANDLE j = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (j != nullptr)
            SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return j;
    }();
    return job;
}

pid_t spawn_ravodu(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& key_hex, const std::string& exe, long /*files*/) {
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), args.begin(), args.end());
    std::wstring line = platform_command_line(argv);
    std::wstring program = program_path(exe);
    std::wstring env = environment_with_key(key_hex);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Without a console: Wine would start a console host for one, which outlives the server.
    // Suspended until it is in the job, so not even its first steps run outside it.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                        env.data(), platform_wide(dir).c_str(), &si, &pi))
        return -1;
    if (HANDLE job = servers_job())
        AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    const auto pid = static_cast<pid_t>(pi.dwProcessId);
    handles()[pid] = pi.hProcess;
    return pid;
}

bool ravodu_ended(pid_t pid) {
    HANDLE h = handle_of(pid);
    if (h == nullptr || WaitForSingleObject(h, 0) != WAIT_OBJECT_0)
        return h == nullptr;
    forget(pid);
    return true;
}

int wait_ravodu(pid_t pid, std::chrono::seconds limit) {
    HANDLE h = handle_of(pid);
    if (h == nullptr ||
        WaitForSingleObject(h, static_cast<DWORD>(limit.count() * 1000)) != WAIT_OBJECT_0)
        return -1;
    DWORD status = 0;
    GetExitCodeProcess(h, &status);
    forget(pid);
    return static_cast<int>(status);
}

// A server without a console has no signal to end on: it is ended at once, as SIGKILL would.
void end_ravodu(pid_t pid, bool /*hard*/) {
    if (HANDLE h = handle_of(pid))
        TerminateProcess(h, 1);
}
#else
pid_t spawn_ravodu(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& key_hex, const std::string& exe, long files) {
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
    std::string program = exe;
    argv.push_back(program.data());
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        rlimit limit{static_cast<rlim_t>(files), static_cast<rlim_t>(files)};
        if (chdir(dir.c_str()) != 0 || (files > 0 && setrlimit(RLIMIT_NOFILE, &limit) != 0))
            _exit(126);
        execve(program.c_str(), argv.data(), env.data());
        _exit(127);
    }
    return pid;
}

bool ravodu_ended(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

int wait_ravodu(pid_t pid, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

void end_ravodu(pid_t pid, bool hard) {
    kill(pid, hard ? SIGKILL : SIGTERM);
}
#endif

} // namespace

#ifdef _WIN32
std::string make_temp_dir() {
    try {
        return MakeTempFolder("ravodu-test").string();
    } catch (const std::exception&) {
        return std::string();
    }
}
#else
std::string make_temp_dir() {
    std::string base = (std::filesystem::temp_directory_path() / "ravodu-test-XXXXXX").string();
    std::vector<char> t(base.begin(), base.end());
    t.push_back(0);
    return mkdtemp(t.data()) ? std::string(t.data()) : std::string();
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

bool closed_within(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1)
        return false;
    char b[16];
    return recv(fd, b, sizeof b, 0) <= 0;
}

long open_descriptors(pid_t pid) {
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec);
    return ec ? -1 : static_cast<long>(std::distance(it, std::filesystem::directory_iterator()));
}

ReopenedIdlePeers::ReopenedIdlePeers(int port, int count, std::chrono::microseconds pace)
    : worker_([this, port, count, pace] { run(port, count, pace); }) {}

ReopenedIdlePeers::~ReopenedIdlePeers() {
    stop_ = true;
    worker_.join();
}

void ReopenedIdlePeers::run(int port, int count, std::chrono::microseconds pace) {
    std::vector<pollfd> fds;
    for (int i = 0; i < count && !stop_; ++i)
        fds.push_back(pollfd{raw_connect(port), POLLIN, 0});
    auto next = Clock::now();
    while (!stop_ && poll(fds.data(), fds.size(), 50) >= 0)
        for (pollfd& p : fds)
            if ((p.fd < 0 || p.revents) && !stop_) {
                std::this_thread::sleep_until(next);
                next = std::max(next + pace, Clock::now());
                if (p.fd >= 0)
                    close(p.fd);
                p.fd = raw_connect(port);
                ++reopened_;
            }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
}
#endif

bool RavoduProcess::start(const std::string& data, const std::vector<std::string>& args,
                          const std::string& key_hex) {
    dir = make_temp_dir();
    std::ofstream(dir + "/server_data") << data;
    std::vector<std::string> all = {"--data", dir + "/server_data", "--port",
                                    "0",      "--port-file",        dir + "/port"};
    all.insert(all.end(), args.begin(), args.end());
    pid = spawn_ravodu(dir, all, key_hex, RAVODU_EXE, open_file_limit);
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (pid > 0 && Clock::now() < deadline) {
        std::ifstream in(dir + "/port");
        if (in >> port && port > 0)
            return true;
        if (ravodu_ended(pid)) {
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
    end_ravodu(pid, false);
    int status = wait_ravodu(pid, std::chrono::seconds(20));
    if (status == -1) {
        end_ravodu(pid, true);
        wait_ravodu(pid, std::chrono::seconds(20));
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
    pid_t pid = spawn_ravodu(dir, args, "", exe.empty() ? RAVODU_EXE : exe, 0);
    return pid > 0 ? wait_ravodu(pid, std::chrono::seconds(20)) : -1;
}
