/*
 * forkpty starts the program on a new terminal, and the pair of pid and descriptor it yields is
 * later reaped and closed together.
 */
#include "terminal_program.h"

#include <cerrno>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

bool StartOnTerminal(const std::vector<std::string>& argv, const std::string& dir,
                     TerminalProgram& program) {
    // Made before the fork: the child may only make async-signal-safe calls.
    std::vector<std::string> args = argv;
    std::vector<char*> argv_at;
    for (std::string& a : args)
        argv_at.push_back(a.data());
    argv_at.push_back(nullptr);
    program.pid = forkpty(&program.terminal, nullptr, nullptr, nullptr);
    if (program.pid == 0) {
        if (dir.empty() || chdir(dir.c_str()) == 0)
            execvp(argv_at[0], argv_at.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent; 127 is the
        // shell's status for a command not found.
        _exit(127);
    }
    return program.pid > 0;
}

int EndTerminalProgram(TerminalProgram& program, bool kill_it) {
    int status = 0;
    if (program.pid > 0) {
        if (kill_it)
            kill(program.pid, SIGKILL);
        // Without kill_it this waits as long as the program runs; a signal to the test only
        // restarts the wait.
        while (waitpid(program.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (program.terminal >= 0)
        close(program.terminal);
    const bool exited = program.pid > 0 && WIFEXITED(status);
    // Reset so that a second call neither waits nor closes again.
    program = {};
    return exited ? WEXITSTATUS(status) : -1;
}
