/*
 * Starts a program with fork and execve and follows it until it is reaped. Strings, arrays and
 * descriptors are made ready before the fork, and a close-on-exec pipe brings back the errno of a
 * child that could not reach its program. A started child is then held in ProgramChild, whose pid
 * and capture file go back to -1 once it is reaped, so later waits and ends find nothing to do.
 * Waiting polls the child against its deadline, and passing the deadline kills the process group.
 * Captured output goes to a memory file and is read only after the child is reaped.
 */
#include "platform/run_program.h"

#include "platform/child_environment.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What the child does between fork and exec, all prepared before the fork: the child of a
// process with threads may only make async-signal-safe calls.
struct ChildPlan {
    std::string path;
    std::vector<std::string> argv, envp;
    // These point into argv and envp above, so those strings must not be moved or changed after
    // point_at.
    std::vector<char*> argv_at, envp_at; // execve's arrays, made by point_at
    int stdio[3] = {-1, -1, -1};         // -1: keep ours
    std::string dir;
    long open_file_limit = 0;
};

// The program's path: argv[0] itself when it names a folder, else the first match in PATH.
std::string program_path(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    // An empty entry means the current folder: with PATH "/a:" and name "x" this tries "/a/x",
    // then "./x". The test is <= so that the empty entry after a trailing colon is still visited.
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(at, end - at);
        candidate = (candidate.empty() ? "." : candidate) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return std::string();
}

std::vector<std::string> our_environment() {
    std::vector<std::string> ours;
    for (char** e = environ; *e != nullptr; ++e)
        ours.emplace_back(*e);
    return ours;
}

int file_for_writing(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// The descriptors a child is started with, ours to close once it has them; -1: none.
struct StartFds {
    int input = -1, capture = -1, out_file = -1, err_file = -1, discard = -1;
};

// The descriptor a stream is given; -1 when it keeps ours (or its file could not be opened).
int sink_descriptor(ProgramSink sink, int file, StartFds* fds) {
    switch (sink) {
    case ProgramSink::Capture:
        return fds->capture;
    case ProgramSink::Discard:
        // Opened at the first stream that asks for it and kept in fds, so two discarded streams
        // share one descriptor.
        if (fds->discard < 0)
            fds->discard = open("/dev/null", O_WRONLY | O_CLOEXEC);
        return fds->discard;
    case ProgramSink::Inherit:
        return -1;
    case ProgramSink::File:
        break;
    }
    return file;
}

// The capture file is left out: after a successful start it passes to the ProgramChild, and after
// a failed one the caller closes it.
void close_start_fds(const StartFds& fds) {
    for (int fd : {fds.input, fds.discard, fds.out_file})
        if (fd >= 0)
            close(fd);
    // Both streams may share one descriptor. A second close could hit an unrelated file that
    // another thread has just opened under the same number.
    if (fds.err_file >= 0 && fds.err_file != fds.out_file)
        close(fds.err_file);
}

// Every descriptor the run asks for could be opened.
bool fds_ready(const ProgramRun& run, const StartFds& fds) {
    const bool captures = run.out == ProgramSink::Capture || run.err == ProgramSink::Capture;
    const bool discards = run.out == ProgramSink::Discard || run.err == ProgramSink::Discard;
    return fds.input >= 0 && (!captures || fds.capture >= 0) && (!discards || fds.discard >= 0) &&
           (run.out != ProgramSink::File || fds.out_file >= 0) &&
           (run.err != ProgramSink::File || fds.err_file >= 0);
}

// Runs in the forked child and never returns: either execve replaces the process, or the errno of
// the first step that failed is written to report.
[[noreturn]] void exec_child(const ChildPlan& plan, int report) {
    // The child leads a new group whose id is its own pid, which lets platform_end_program reach
    // its descendants through -pid.
    setpgid(0, 0);
    int err = 0;
    // The copies dup2 makes lack the close-on-exec flag, so they survive execve while the
    // originals close.
    for (int fd = 0; fd < 3 && err == 0; ++fd)
        if (plan.stdio[fd] >= 0 && dup2(plan.stdio[fd], fd) < 0)
            err = errno;
    rlimit files{static_cast<rlim_t>(plan.open_file_limit),
                 static_cast<rlim_t>(plan.open_file_limit)};
    if (err == 0 && ((!plan.dir.empty() && chdir(plan.dir.c_str()) != 0) ||
                     (plan.open_file_limit > 0 && setrlimit(RLIMIT_NOFILE, &files) != 0)))
        err = errno;
    if (err == 0) {
        execve(plan.path.c_str(), plan.argv_at.data(), plan.envp_at.data());
        err = errno;
    }
    (void)!write(report, &err, sizeof err);
    // Unlike exit, _exit runs no atexit handlers and flushes no stdio buffers, both of which are
    // copies of the parent's here.
    _exit(127);
}

// Forks and execs; the child's pid, or -1 with errno set when it did not start.
pid_t fork_exec(const ChildPlan& plan) {
    int report[2];
    // Close-on-exec is what signals success: execve closes the child's write end, so the parent
    // reads 0 bytes.
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0)
        exec_child(plan, report[1]);
    // Saved because the close and read calls below may change errno.
    const int fork_error = errno;
    // Our own write end must go before the read, or the pipe would never reach its end and the
    // read would hang after a successful start.
    close(report[1]);
    int err = 0;
    ssize_t got;
    while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (pid < 0)
        errno = fork_error;
    if (pid > 0 && got > 0) {
        // A child that reported an error is about to exit, so it is reaped here and leaves no
        // zombie. The caller sees only the -1 and errno.
        waitpid(pid, nullptr, 0);
        errno = err;
        return -1;
    }
    return pid;
}

std::string read_capture(int fd) {
    std::string text;
    char buf[4096];
    off_t at = 0;
    // The child wrote through the same open file, leaving its offset at the end of the output.
    // pread takes its own position and so begins at 0.
    for (ssize_t n; fd >= 0 && (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, static_cast<size_t>(n));
    return text;
}

void reaped(ProgramChild* child, int status, const rusage& usage, ProgramResult* result) {
    result->ended = true;
    // A child that calls exit(3) gives exit_status 3 and signal 0; one ended by SIGKILL gives -1
    // and 9.
    result->exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result->signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result->peak_rss_kb = usage.ru_maxrss;
    result->output = read_capture(static_cast<int>(child->capture));
    if (child->capture >= 0)
        close(static_cast<int>(child->capture));
    child->capture = -1;
    child->pid = -1;
}

// What the child is started with: the run's program, arguments, environment and folder.
ChildPlan plan_of(const ProgramRun& run) {
    ChildPlan plan;
    plan.path = run.argv.empty() ? std::string() : program_path(run.argv[0]);
    plan.argv = run.argv;
    plan.envp = child_environment(our_environment(), run.env, run.unset_prefixes);
    plan.dir = run.dir;
    plan.open_file_limit = run.open_file_limit;
    return plan;
}

// execve's arrays over the plan's strings, once the plan no longer moves.
void point_at(ChildPlan* plan) {
    for (std::string& a : plan->argv)
        plan->argv_at.push_back(a.data());
    plan->argv_at.push_back(nullptr);
    for (std::string& e : plan->envp)
        plan->envp_at.push_back(e.data());
    plan->envp_at.push_back(nullptr);
}

StartFds open_start_fds(const ProgramRun& run) {
    StartFds fds;
    if (run.out == ProgramSink::Capture || run.err == ProgramSink::Capture)
        fds.capture = memfd_create("vora-program-output", MFD_CLOEXEC);
    fds.input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (run.out == ProgramSink::File)
        fds.out_file = file_for_writing(run.out_path);
    // One shared descriptor means one shared offset. Opened twice, the same file would have the
    // two streams overwrite each other.
    if (run.err == ProgramSink::File)
        fds.err_file = run.out == ProgramSink::File && run.err_path == run.out_path
                           ? fds.out_file
                           : file_for_writing(run.err_path);
    return fds;
}

} // namespace

bool platform_start_program(const ProgramRun& run, ProgramChild* child, ProgramResult* result) {
    *result = ProgramResult{};
    ChildPlan plan = plan_of(run);
    if (plan.path.empty()) {
        result->error = ENOENT;
        return false;
    }
    point_at(&plan);
    StartFds fds = open_start_fds(run);
    plan.stdio[0] = fds.input;
    // These two calls may open /dev/null, so they come before fds_ready checks it.
    plan.stdio[1] = sink_descriptor(run.out, fds.out_file, &fds);
    plan.stdio[2] = sink_descriptor(run.err, fds.err_file, &fds);
    pid_t pid = fds_ready(run, fds) ? fork_exec(plan) : -1;
    // Read before the descriptors are closed, since close may change errno.
    result->error = pid > 0 ? 0 : errno;
    close_start_fds(fds);
    if (pid <= 0) {
        if (fds.capture >= 0)
            close(fds.capture);
        return false;
    }
    *child = ProgramChild{};
    child->pid = pid;
    child->capture = fds.capture;
    child->deadline =
        run.timeout.count() > 0 ? Clock::now() + run.timeout : Clock::time_point::max();
    result->started = true;
    return true;
}

void platform_wait_program(ProgramChild* child, std::chrono::milliseconds limit,
                           ProgramResult* result) {
    const auto now = Clock::now();
    // A negative limit means up to the deadline. With 50 ms left before the deadline, a limit of
    // 200 ms is cut to 50.
    const auto until =
        limit.count() < 0 || now + limit > child->deadline ? child->deadline : now + limit;
    // The child is checked before the clock, so a limit of 0 still reaps one that has already
    // ended.
    for (;;) {
        int status = 0;
        rusage usage{};
        if (child->pid > 0 &&
            wait4(static_cast<pid_t>(child->pid), &status, WNOHANG, &usage) == child->pid) {
            reaped(child, status, usage, result);
            return;
        }
        if (child->pid <= 0 || Clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A limit that runs out before the deadline leaves the child running and result->ended false.
    if (child->pid > 0 && Clock::now() >= child->deadline) {
        platform_end_program(child, result);
        // Set after the kill and reap, so a timed-out result also has ended true and carries the
        // output written so far.
        result->timed_out = true;
    }
}

bool platform_program_running(const ProgramChild& child) {
    // WNOWAIT leaves an ended child to be reaped by a later wait. The zeroed si_pid stays 0 while
    // there is no exit to report.
    siginfo_t info{};
    return child.pid > 0 &&
           waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void platform_ask_program_to_end(const ProgramChild& child) {
    if (child.pid > 0)
        kill(static_cast<pid_t>(child.pid), SIGTERM);
}

void platform_end_program(ProgramChild* child, ProgramResult* result) {
    if (child->pid <= 0)
        return;
    const auto pid = static_cast<pid_t>(child->pid);
    // The negative pid addresses the whole group.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    // SIGKILL can't be caught or ignored, so this waits without WNOHANG and retries only when a
    // signal interrupts the call.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    reaped(child, status, usage, result);
}

ProgramResult platform_run_program(const ProgramRun& run) {
    ProgramChild child;
    ProgramResult result;
    if (platform_start_program(run, &child, &result))
        platform_wait_program(&child, std::chrono::milliseconds(-1), &result);
    return result;
}
