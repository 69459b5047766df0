#include "system_call_faults.h"

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

namespace {

const char kStrace[] = "/usr/bin/strace";
// LeakSanitizer cannot run under ptrace: a sanitized build checks no leaks while traced.
const char kNoLeakCheckUnderTrace[] = "ASAN_OPTIONS=detect_leaks=0";

const std::vector<std::string> kWrites = {"write",    "pwrite64",        "writev",  "pwritev",
                                          "pwritev2", "copy_file_range", "sendfile"};
const std::vector<std::string> kSyncs = {"fsync", "fdatasync"};

// Calls that change nothing outside the process: no file, no link, no mode, nothing a peer is
// sent. A kill at one of them leaves what a kill at the first of its run of such calls leaves.
const std::vector<std::string> kChangeNothing = {"read",
                                                 "pread64",
                                                 "readv",
                                                 "preadv",
                                                 "recvmsg",
                                                 "recvfrom",
                                                 "recvmmsg",
                                                 "ppoll",
                                                 "poll",
                                                 "select",
                                                 "pselect6",
                                                 "epoll_wait",
                                                 "epoll_pwait",
                                                 "epoll_ctl",
                                                 "epoll_create1",
                                                 "fstat",
                                                 "newfstatat",
                                                 "statx",
                                                 "stat",
                                                 "lstat",
                                                 "statfs",
                                                 "fstatfs",
                                                 "lseek",
                                                 "getdents64",
                                                 "readlink",
                                                 "readlinkat",
                                                 "access",
                                                 "faccessat",
                                                 "faccessat2",
                                                 "getcwd",
                                                 "chdir",
                                                 "getpid",
                                                 "gettid",
                                                 "getppid",
                                                 "getuid",
                                                 "geteuid",
                                                 "getgid",
                                                 "getegid",
                                                 "getgroups",
                                                 "getrandom",
                                                 "clock_gettime",
                                                 "gettimeofday",
                                                 "nanosleep",
                                                 "clock_nanosleep",
                                                 "futex",
                                                 "brk",
                                                 "mmap",
                                                 "munmap",
                                                 "mprotect",
                                                 "mremap",
                                                 "madvise",
                                                 "rt_sigaction",
                                                 "rt_sigprocmask",
                                                 "sigaltstack",
                                                 "uname",
                                                 "sysinfo",
                                                 "prlimit64",
                                                 "getsockopt",
                                                 "getpeername",
                                                 "getsockname",
                                                 "sched_yield",
                                                 "sched_getaffinity",
                                                 "fcntl",
                                                 "close",
                                                 "dup",
                                                 "dup2",
                                                 "dup3",
                                                 "ioctl",
                                                 "socket",
                                                 "pipe2",
                                                 "eventfd2",
                                                 "wait4",
                                                 "waitid"};

// An open that may create or change a file.
bool opens_to_change(const std::string& line) {
    static const std::regex changing(R"(O_(WRONLY|RDWR|CREAT|TRUNC|APPEND))");
    return std::regex_search(line, changing);
}

bool one_of(const std::string& name, const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A call whose written descriptor is a file's (strace -y shows "3</path>"), not a pipe's, a
// socket's or a device's: the first argument, or the third of copy_file_range.
bool on_a_file(const std::string& name, const std::string& line) {
    static const std::regex first(R"(^\w+\(\d+</(?!dev/))");
    static const std::regex third(R"(^\w+\([^,]*, [^,]*, \d+</(?!dev/))");
    return std::regex_search(line, name == "copy_file_range" ? third : first);
}

std::vector<std::string> strace_start(const std::filesystem::path& trace) {
    return {kStrace, "-qq", "-y", "-E", kNoLeakCheckUnderTrace, "-o", trace.string()};
}

} // namespace

const char* FaultName(Fault fault) {
    switch (fault) {
    case Fault::kill:
        return "kill";
    case Fault::no_space:
        return "ENOSPC";
    case Fault::io_error:
        return "EIO";
    }
    return "";
}

std::vector<std::string> TracingArgs(const std::filesystem::path& trace) {
    std::vector<std::string> args = strace_start(trace);
    args.insert(args.end(), {"-e", "signal=none"});
    return args;
}

std::vector<TracedCall> CallsInWindow(const std::string& trace) {
    static const std::regex call(R"(^([a-z_0-9]+)\()");
    std::vector<TracedCall> calls;
    std::map<std::string, int> seen;
    bool marked = trace.find("vora-fault-window-opens") != std::string::npos;
    bool inside = !marked;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call))
            continue;
        int occurrence = ++seen[m[1]];
        if (line.find("vora-fault-window-opens") != std::string::npos) {
            inside = true;
            continue;
        }
        if (line.find("vora-fault-window-closes") != std::string::npos)
            break;
        if (inside)
            calls.push_back({m[1], occurrence, line});
    }
    return calls;
}

bool ChangesNothing(const TracedCall& call) {
    if (call.name == "open" || call.name == "openat")
        return !opens_to_change(call.line);
    return one_of(call.name, kChangeNothing);
}

std::vector<TracedCall> FaultPoints(const std::vector<TracedCall>& window, Fault fault) {
    std::vector<TracedCall> points;
    bool after_change = true;
    for (const TracedCall& c : window) {
        if (fault == Fault::kill) {
            if (after_change)
                points.push_back(c);
            after_change = !ChangesNothing(c);
            continue;
        }
        bool take =
            (on_a_file(c.name, c.line) &&
             (one_of(c.name, kWrites) || (fault == Fault::io_error && one_of(c.name, kSyncs))));
        if (take)
            points.push_back(c);
    }
    return points;
}

std::vector<std::string> FaultArgs(Fault fault, const TracedCall& at,
                                   const std::filesystem::path& trace) {
    std::vector<std::string> args = strace_start(trace);
    std::string what = fault == Fault::kill       ? "signal=SIGKILL"
                       : fault == Fault::no_space ? "error=ENOSPC"
                                                  : "error=EIO";
    args.insert(args.end(),
                {"-e", "trace=" + at.name, "-e",
                 "inject=" + at.name + ":" + what + ":when=" + std::to_string(at.occurrence)});
    return args;
}

bool FaultTookPlace(Fault fault, const std::string& trace) {
    if (fault == Fault::kill)
        return trace.find("+++ killed by SIGKILL +++") != std::string::npos;
    return trace.find("(INJECTED)") != std::string::npos;
}
