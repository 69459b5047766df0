#include "platform/launch.h"

#include "platform/last_error.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Argv = std::vector<std::string>;

intptr_t result_of_errno(int err) {
    switch (err) {
    case ENOENT:
        return kLaunchFileNotFound;
    case ENOTDIR:
        return kLaunchPathNotFound;
    case EACCES:
    case EPERM:
        return kLaunchAccessDenied;
    case ENOMEM:
    case EAGAIN:
        return kLaunchOutOfMemory;
    case ENOEXEC:
        return kLaunchBadFormat;
    default:
        return kLaunchNoAssociation;
    }
}

[[noreturn]] void fail_child(int report_fd) {
    int err = errno;
    ssize_t ignored = write(report_fd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

// Runs in the grandchild: the launched program is nobody's child to reap.
[[noreturn]] void exec_child(const Argv& argv, const std::string& dir, LaunchShow show,
                             int report_fd) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        if (errno == ENOENT)
            errno = ENOTDIR; // the path, not the file, is missing
        fail_child(report_fd);
    }
    if (show == LaunchShow::Hidden) {
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
        }
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    fail_child(report_fd);
}

// The exec's errno as the started process reports it through the pipe, 0 when it ran.
int exec_report(int report_fd) {
    int err = 0;
    ssize_t n;
    while ((n = read(report_fd, &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(report_fd);
    return n == sizeof err ? err : 0;
}

void reap(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Forks with a pipe on which the new process reports a failed exec: there pid is 0 and only
// the pipe's writing end is open, here only its reading end. The errno of a failure, else 0.
int fork_reporting(int report[2], pid_t& pid) {
    if (pipe2(report, O_CLOEXEC) != 0)
        return errno;
    pid = fork();
    if (pid < 0) {
        int err = errno;
        close(report[0]);
        close(report[1]);
        return err;
    }
    close(report[pid == 0 ? 0 : 1]);
    return 0;
}

// Starts argv as our child, in a process group of its own, and reports the exec's errno, 0
// when it ran.
int spawn_child(const Argv& argv, const std::string& dir, LaunchShow show, pid_t* child) {
    int report[2];
    pid_t pid;
    if (int err = fork_reporting(report, pid))
        return err;
    if (pid == 0) {
        setpgid(0, 0);
        exec_child(argv, dir, show, report[1]);
    }
    int err = exec_report(report[0]);
    if (err != 0)
        reap(pid);
    else
        *child = pid;
    return err;
}

// Starts argv detached and reports the exec's errno, 0 when it ran.
int spawn_detached(const Argv& argv, const std::string& dir, LaunchShow show) {
    int report[2];
    pid_t child;
    if (int err = fork_reporting(report, child))
        return err;
    if (child == 0) {
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0)
            exec_child(argv, dir, show, report[1]);
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (int err = exec_report(report[0]))
        return err;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : EAGAIN;
}

Argv split_params(const std::string& params) {
    Argv out;
    std::istringstream in(params);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

std::string shell_quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The console's params name the manager (systemctl's --system or --user) and the unit.
std::string default_console_script(bool journal, const Argv& words) {
    std::string scope = words.empty() ? "" : " " + shell_quoted(words[0]);
    std::string unit = words.size() < 2 ? "" : " " + shell_quoted(words[1]);
    std::string show = journal ? "journalctl" + scope + (unit.empty() ? "" : " -u" + unit)
                               : "systemctl" + scope + " status" + unit;
    return show + " --no-pager; echo; echo 'Press Enter to close.'; read -r _";
}

bool on_path(const std::string& program) {
    const char* path = getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The console documents run a command of the administrator's setting, or a terminal of ours.
// The setting gets the params as its arguments ($1, $2).
Argv console_command(const std::string& file, const std::string& params) {
    bool journal = file == "eventvwr.msc";
    Argv words = split_params(params);
    const char* setting = getenv(journal ? "VORA_EVENT_VIEWER" : "VORA_SERVICE_CONSOLE");
    if (setting && *setting) {
        Argv argv{"/bin/sh", "-c", setting, "sh"};
        argv.insert(argv.end(), words.begin(), words.end());
        return argv;
    }
    std::string terminal = on_path("x-terminal-emulator") ? "x-terminal-emulator" : "xterm";
    return {terminal, "-e", "/bin/sh", "-c", default_console_script(journal, words)};
}

bool is_console_document(const std::string& file) {
    return file == "services.msc" || file == "eventvwr.msc";
}

// A name the launch cannot reach: 2 for a missing file, 3 for a missing directory on its way.
intptr_t check_exists(const std::string& file) {
    struct stat st;
    if (stat(file.c_str(), &st) == 0)
        return 0;
    int err = errno;
    platform_set_errno(err);
    return err == ENOTDIR || (err == ENOENT && file.find('/') != std::string::npos &&
                              access(file.substr(0, file.rfind('/') + 1).c_str(), F_OK) != 0)
               ? kLaunchPathNotFound
               : result_of_errno(err);
}

std::string current_dir() {
    std::vector<char> buf(4096);
    return getcwd(buf.data(), buf.size()) ? buf.data() : ".";
}

Argv command_for(const std::string& file, const std::string& params) {
    if (is_console_document(file))
        return console_command(file, params);
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) {
        // Relative to where we are now, not to the directory the program starts in.
        Argv argv{file[0] == '/' ? file : current_dir() + "/" + file};
        for (std::string& p : split_params(params))
            argv.push_back(std::move(p));
        return argv;
    }
    return {"xdg-open", file};
}

} // namespace

intptr_t platform_launch(const std::string& file, const std::string& params, const std::string& dir,
                         LaunchShow show) {
    if (!is_console_document(file)) {
        if (intptr_t missing = check_exists(file))
            return missing;
    }
    Argv argv = command_for(file, params);
    if (int err = spawn_detached(argv, dir, show)) {
        platform_set_errno(err);
        return result_of_errno(err);
    }
    return kLaunchOk;
}

intptr_t platform_launch_child(const std::string& file, const std::string& params,
                               const std::string& dir, LaunchShow show, int* child) {
    if (intptr_t missing = check_exists(file))
        return missing;
    pid_t pid = -1;
    if (int err = spawn_child(command_for(file, params), dir, show, &pid)) {
        platform_set_errno(err);
        return result_of_errno(err);
    }
    *child = pid;
    return kLaunchOk;
}

bool platform_wait_child(int child, std::chrono::milliseconds timeout) {
    constexpr auto poll_interval = std::chrono::milliseconds(50);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t got = waitpid(child, &status, WNOHANG);
        if (got == child || (got < 0 && errno != EINTR))
            return true; // ended, or no longer ours to wait for
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
}

void platform_end_child(int child) {
    // Its whole group: a script's own children must not write on after it.
    kill(-child, SIGKILL);
    reap(child);
}
