#include "password_agent.h"

#include "terminal_program.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The agent reads the password with echo off, and turning it off drops what was typed before:
// answer only once it is off, as a person would type after the prompt. 10 s at most.
bool wait_echo_off(int terminal) {
    for (int i = 0; i < 1000; ++i) {
        termios mode;
        if (tcgetattr(terminal, &mode) != 0)
            return false;
        if (!(mode.c_lflag & ECHO))
            return true;
        usleep(10000);
    }
    return false;
}

// Appends what the terminal shows; answers each new prompt.
void read_terminal(PasswordAgent* agent, std::string password) {
    password += "\n";
    size_t answered = 0;
    while (!agent->stopping) {
        pollfd p{agent->terminal, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[512];
        ssize_t n = read(agent->terminal, buffer, sizeof buffer);
        if (n <= 0)
            return; // the agent has gone
        agent->transcript.append(buffer, static_cast<size_t>(n));
        size_t at;
        while ((at = agent->transcript.find("Password:", answered)) != std::string::npos) {
            answered = at + 9;
            ++agent->prompts;
            if (!wait_echo_off(agent->terminal) ||
                write(agent->terminal, password.data(), password.size()) < 0)
                return;
        }
    }
}

// Waits until the agent closes the notification pipe (registered) or ends; 30 s at most.
bool wait_registered(int notify) {
    pollfd p{notify, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0)
        return false;
    char c;
    return read(notify, &c, 1) == 0;
}

} // namespace

bool StartPasswordAgent(PasswordAgent& agent, const std::string& password) {
    int notify[2];
    if (pipe(notify) != 0)
        return false;
    fcntl(notify[0], F_SETFD, FD_CLOEXEC); // the agent keeps only its end
    // Without --process the agent serves its parent: this test program.
    TerminalProgram program;
    const bool started =
        StartOnTerminal({"pkttyagent", "--notify-fd", std::to_string(notify[1])}, "", program);
    close(notify[1]);
    if (!started) {
        close(notify[0]);
        return false;
    }
    agent.pid = program.pid;
    agent.terminal = program.terminal;
    agent.reader = std::thread(read_terminal, &agent, password);
    bool registered = wait_registered(notify[0]);
    close(notify[0]);
    int status;
    return registered && waitpid(agent.pid, &status, WNOHANG) == 0;
}

void StopPasswordAgent(PasswordAgent& agent) {
    if (agent.pid > 0)
        kill(agent.pid, SIGTERM);
    agent.stopping = true;
    if (agent.reader.joinable())
        agent.reader.join();
    TerminalProgram program{agent.pid, agent.terminal};
    EndTerminalProgram(program, false);
    agent.pid = -1;
    agent.terminal = -1;
}
