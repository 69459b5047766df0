// Another program run as our child: its arguments, environment and working directory, its
// output captured or sent to files, a time-out, and the whole process group (on Windows, the
// job) it starts ended at the time-out or when the caller asks. The one way the programs and
// their tests start another program and wait for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Where a child's standard output or error goes.
enum class ProgramSink {
    Capture, // into ProgramResult::output, both streams together in the order written
    File,    // into the file of ProgramRun::out_path or err_path, made anew
    Discard, // to /dev/null (NUL)
    Inherit, // to ours
};

struct ProgramRun {
    // argv[0] is the program: a path, or a name looked up in PATH.
    std::vector<std::string> argv;
    // The child's environment is ours, less every variable whose name starts with one of
    // unset_prefixes, with each NAME=value of env set and each NAME alone of env removed.
    std::vector<std::string> env;
    std::vector<std::string> unset_prefixes;
    std::string dir; // working directory; empty: ours
    ProgramSink out = ProgramSink::Capture;
    ProgramSink err = ProgramSink::Capture;
    std::string out_path, err_path; // for ProgramSink::File; the same path for both is one file
    // Ended with its process group when it runs longer; zero: no time-out.
    std::chrono::milliseconds timeout{0};
    long open_file_limit = 0; // POSIX: the child's soft and hard limit of open files; 0: ours
};

struct ProgramResult {
    bool started = false; // false: it could not be started; error says why
    int error = 0;        // errno (Win32: GetLastError) when it did not start
    bool ended = false;   // false: still running when the wait gave up
    bool timed_out = false;
    int exit_status = -1; // its exit status; -1 when a signal ended it (or it did not end)
    int signal = 0;       // POSIX: the signal that ended it, else 0
    long peak_rss_kb = 0; // POSIX: its largest resident set in kB, once ended
    std::string output;   // what it wrote to the captured streams (Win32: CR LF read as LF)
};

// A started child. Plain handles, so that it can be kept in any record; each started child is
// waited for or ended exactly once.
struct ProgramChild {
    long pid = -1;
    intptr_t process = 0;  // Win32: the process's handle
    intptr_t group = 0;    // Win32: the job it and its children belong to
    intptr_t capture = -1; // the file the captured streams go to (a descriptor or a handle)
    std::chrono::steady_clock::time_point deadline{}; // from ProgramRun::timeout; none: max
};

// Runs the program to its end (or its time-out) and returns how it ended.
ProgramResult platform_run_program(const ProgramRun& run);

// Starts the program without waiting. False when it cannot be started (result says why).
bool platform_start_program(const ProgramRun& run, ProgramChild* child, ProgramResult* result);

// Waits up to `limit` (and not past the child's time-out, where its group is ended) for the
// child to end. result->ended tells whether it did; once ended, the child is reaped and its
// captured output read.
void platform_wait_program(ProgramChild* child, std::chrono::milliseconds limit,
                           ProgramResult* result);

// True while the child runs (it is not reaped).
bool platform_program_running(const ProgramChild& child);

// Asks the child alone to end (POSIX: SIGTERM; Win32 has no such request and ends it at once).
void platform_ask_program_to_end(const ProgramChild& child);

// Ends the child's whole process group at once and reaps the child.
void platform_end_program(ProgramChild* child, ProgramResult* result);

#ifdef _WIN32
// argv as one command line, each argument quoted so that CommandLineToArgvW and the C
// run-time split the line into argv again.
std::wstring platform_command_line(const std::vector<std::string>& argv);
#endif
