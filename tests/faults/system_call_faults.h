// Faults put into a program at one of its system calls by strace: a kill on entering the call,
// or the call failing with a full disk or an I/O error. The program's trace tells which calls
// there are; each is then the point of one run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

enum class Fault { kill, no_space, io_error };

const char* FaultName(Fault fault);

// One call of a traced run: its name, how many calls of that name the process had made by
// then, counting it (as strace's when= counts), and its line in the trace.
struct TracedCall {
    std::string name;
    int occurrence = 0;
    std::string line;
};

// strace's arguments before the program's for a run that only writes its calls to trace,
// with file descriptors shown by their paths.
std::vector<std::string> TracingArgs(const std::filesystem::path& trace);

// The calls of a trace between the program's marks "vora-fault-window-opens" and
// "vora-fault-window-closes", or all of them when it marks none.
std::vector<TracedCall> CallsInWindow(const std::string& trace);

// Whether a call changes nothing outside the process (no file, no mode, nothing sent to a peer).
bool ChangesNothing(const TracedCall& call);

// The calls of the window where the fault can be put. For a kill, every call, but of a run of
// calls that change nothing only the first: a kill at any of them leaves the same files and
// the same service. For a full disk the writes to a file; for an I/O error those and the syncs.
std::vector<TracedCall> FaultPoints(const std::vector<TracedCall>& window, Fault fault);

// strace's arguments before the program's for a run with the fault at that call; the trace
// shows whether it was put in (FaultTookPlace).
std::vector<std::string> FaultArgs(Fault fault, const TracedCall& at,
                                   const std::filesystem::path& trace);

// Whether the run with FaultArgs met its fault, by what it traced.
bool FaultTookPlace(Fault fault, const std::string& trace);
