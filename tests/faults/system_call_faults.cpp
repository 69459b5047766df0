/*
 * Puts together strace command lines and reads the traces they leave, to place one fault at one
 * system call of a program. A first run with TracingArgs gives the trace that CallsInWindow cuts
 * into calls; FaultPoints picks the ones to use, FaultArgs gives the options for a further run at
 * one of them, and FaultTookPlace reads that run's trace. The runs are tied together by a call's
 * name and occurrence alone, so a further run has to make the same calls of that name up to the
 * fault. Both argument lists begin with strace_start, whose options shape the lines parsed here.
 */
#include "system_call_faults.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace {

const char kStrace[] = "/usr/bin/strace";
// LeakSanitizer cannot run under ptrace: a sanitized build checks no leaks while traced.
const char kNoLeakCheckUnderTrace[] = "ASAN_OPTIONS=detect_leaks=0";

// Compared with the names strace prints, which are those of the kernel's calls, such as pwrite64
// for pwrite. A writing call that is not listed gets no disk fault.
const std::vector<std::string> kWrites = {"write",    "pwrite64",        "writev",  "pwritev",
                                          "pwritev2", "copy_file_range", "sendfile"};
// Used for an I/O error only: FaultPoints puts no full disk at a sync.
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
    // strace prints the flags by name, so a search of the line is enough: O_RDONLY|O_CLOEXEC
    // matches none of these, O_WRONLY|O_CREAT does.
    for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"})
        if (line.find(flag) != std::string::npos)
            return true;
    return false;
}

// The call's name: the letters, digits and underscores before its "("; "" for other lines.
std::string call_name(const std::string& line) {
    // "write(3</tmp/a>, ..." gives "write". "+++ exited with 0 +++" stops at its first character
    // and gives "", and so does a line that starts with a process number, because a space follows
    // the digits.
    size_t end = 0;
    // The casts matter for bytes above 127: islower and isdigit are undefined for a negative char.
    while (end < line.size() &&
           (std::islower(static_cast<unsigned char>(line[end])) ||
            std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '_'))
        ++end;
    return end > 0 && end < line.size() && line[end] == '(' ? line.substr(0, end) : "";
}

// Whether the argument at `at` is a descriptor shown with a path outside /dev ("3</path>").
bool file_descriptor_at(const std::string& line, size_t at) {
    // For "3</tmp/a>" the digits end at the "<" and the path begins right after it.
    // "1<pipe:[812]>" fails because no "/" follows the "<", "4</dev/null>" because of its
    // directory, and AT_FDCWD because it has no digits.
    size_t digits = at;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    // The order of the tests matters: an `at` past the end of the line gives no digits, and the
    // first test then keeps compare from throwing for a position out of range.
    return digits > at && line.compare(digits, 2, "</") == 0 &&
           line.compare(digits + 1, 5, "/dev/") != 0;
}

bool one_of(const std::string& name, const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A call whose written descriptor is a file's (strace -y shows "3</path>"), not a pipe's, a
// socket's or a device's: the first argument, or the third of copy_file_range.
bool on_a_file(const std::string& name, const std::string& line) {
    // Skips the name and its "(", so that `at` stands on the first argument: 6 for
    // "write(3</tmp/a>".
    size_t at = name.size() + 1;
    if (name == "copy_file_range") {
        // Each round moves past one ", ". In "copy_file_range(3</a>, NULL, 4</b>, ..." the first
        // lands on NULL and the second on the 4, the descriptor written to. A line with too few
        // arguments gives npos, which is tested before 2 is added to it.
        for (int comma = 0; comma < 2 && at != std::string::npos; ++comma)
            at = line.find(", ", at) == std::string::npos ? std::string::npos
                                                          : line.find(", ", at) + 2;
        if (at == std::string::npos)
            return false;
    }
    return file_descriptor_at(line, at);
}

std::vector<std::string> strace_start(const std::filesystem::path& trace) {
    // on_a_file depends on -y, which adds the paths to the descriptors. -E sets the variable for
    // the traced program, in place of any ASAN_OPTIONS it would have inherited.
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
    // Leaves signals out of this trace. FaultArgs does not pass this option, as FaultTookPlace
    // looks for the line that reports a SIGKILL.
    args.insert(args.end(), {"-e", "signal=none"});
    return args;
}

std::vector<TracedCall> CallsInWindow(const std::string& trace) {
    std::vector<TracedCall> calls;
    // Counts from the start of the trace and not of the window, because strace's when= counts from
    // the start of the run.
    std::map<std::string, int> seen;
    // Looked up before the loop, since a trace without the opening mark has to be taken from its
    // first line.
    bool marked = trace.find("vora-fault-window-opens") != std::string::npos;
    bool inside = !marked;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const std::string name = call_name(line);
        if (name.empty())
            continue;
        // Must come before the tests for the marks, as the calls that carry them count too. With
        // two writes before the window and the mark made by a third, the first write inside is
        // occurrence 4.
        int occurrence = ++seen[name];
        if (line.find("vora-fault-window-opens") != std::string::npos) {
            inside = true;
            continue;
        }
        // Without a closing mark, as when the program ended inside the window, the calls up to the
        // end of the trace are taken.
        if (line.find("vora-fault-window-closes") != std::string::npos)
            break;
        if (inside)
            calls.push_back({name, occurrence, line});
    }
    return calls;
}

bool ChangesNothing(const TracedCall& call) {
    // Opens are judged by their flags and so are not in kChangeNothing.
    if (call.name == "open" || call.name == "openat")
        return !opens_to_change(call.line);
    // A call that is not listed counts as a change. That can only add kill points, never drop one.
    return one_of(call.name, kChangeNothing);
}

std::vector<TracedCall> FaultPoints(const std::vector<TracedCall>& window, Fault fault) {
    std::vector<TracedCall> points;
    // Starts true so that the first call of the window is a point for a kill.
    bool after_change = true;
    for (const TracedCall& c : window) {
        if (fault == Fault::kill) {
            if (after_change)
                points.push_back(c);
            // The next call is a point only if this one may have changed something. For read,
            // read, write, fsync, write the points are the first read, the fsync and the second
            // write; the first write is left out because a kill on entering it finds what a kill
            // at the first read finds.
            after_change = !ChangesNothing(c);
            continue;
        }
        // The descriptor test applies to syncs as well as writes, so output to a pipe, a socket or
        // a device gets no disk fault.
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
    // For the fourth write and a full disk this gives "trace=write" and
    // "inject=write:error=ENOSPC:when=4". The single number after when= limits the fault to that
    // one call; later writes go through as usual.
    args.insert(args.end(),
                {"-e", "trace=" + at.name, "-e",
                 "inject=" + at.name + ":" + what + ":when=" + std::to_string(at.occurrence)});
    return args;
}

// A run that ends before it reaches the chosen occurrence shows neither text and gives false, so
// the caller can tell it from a run that withstood the fault.
bool FaultTookPlace(Fault fault, const std::string& trace) {
    if (fault == Fault::kill)
        return trace.find("+++ killed by SIGKILL +++") != std::string::npos;
    // strace adds this word to the line of a call whose result it replaced.
    return trace.find("(INJECTED)") != std::string::npos;
}
