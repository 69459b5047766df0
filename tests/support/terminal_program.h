// A program on a pseudo-terminal of its own: the terminal is its controlling terminal and its
// standard input, output and error, as when a person runs it; the test reads what it shows and
// types on the terminal's other side. POSIX only.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct TerminalProgram {
    pid_t pid = -1;
    int terminal = -1; // the test's side of the terminal
};

// Starts argv[0] (a path, or a name looked up in PATH) in `dir` (empty: ours) with this
// process's environment; descriptors without close-on-exec stay open in it. False when the
// terminal or the process could not be made.
bool StartOnTerminal(const std::vector<std::string>& argv, const std::string& dir,
                     TerminalProgram& program);

// Ends the program (SIGKILL when `kill_it`), reaps it and closes the terminal; its exit status,
// -1 when a signal ended it.
int EndTerminalProgram(TerminalProgram& program, bool kill_it);
