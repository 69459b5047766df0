/*
 * Runs a program with its standard output and error going to one temporary file, waits for it, and
 * returns the file's text and the exit status. With a file instead of a pipe, nothing has to read
 * while the program runs.
 */
#include "run_program.h"

#include "file_text.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int RunProgram(const std::vector<std::string>& argv, std::string& output) {
    char tmpl[] = "/tmp/vora-program-out-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    // This value does not decode as a normal exit, so a failed spawn ends in -1, as a death by
    // signal does.
    int status = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    output = ReadFile(tmpl);
    unlink(tmpl);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
