/*
 * Two ways to lose root are offered: running the current test again through setpriv as a whole new
 * program, or forking and dropping the ids in the child before a given function runs. Both take
 * their id from the same search. A forked child is then collected with a time limit, so a hanging
 * one cannot block the test run.
 */
#include "unprivileged.h"

#include "platform/run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <grp.h>
#include <iostream>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

uid_t UnusedUserId() {
    // The process id spreads the starting point over 60000 to 63999: process 12345 starts at
    // 60345, then moves up past ids that have an account.
    uid_t id = 60000 + static_cast<uid_t>(getpid() % 4000);
    while (getpwuid(id))
        ++id;
    return id;
}

bool RunsAsRoot() {
    return geteuid() == 0;
}

int RerunUnprivileged() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (!test || n <= 0)
        return -1;
    // readlink does not end the path with a null byte, so one place was kept free for it.
    self[n] = '\0';
    const std::string id = std::to_string(UnusedUserId());
    std::vector<std::string> args = {"setpriv",
                                     "--reuid=" + id,
                                     "--regid=" + id,
                                     "--clear-groups",
                                     self,
                                     std::string("--gtest_filter=") + test->test_suite_name() +
                                         "." + test->name()};
    // Its own working directory: the test's may be one only root can enter.
    ProgramRun run;
    run.argv = args;
    run.dir = std::string("/");
    ProgramResult result = platform_run_program(run);
    const std::string& output = result.output;
    std::cout << output;
    if (!result.started || !result.ended || result.signal != 0)
        return -1;
    // A filter that matched nothing would pass as well.
    if (result.exit_status == 0 && output.find("[  PASSED  ] 1 test.") == std::string::npos)
        return -1;
    return result.exit_status;
}

pid_t StartAsUnusedUser(int (*body)(void*), void* arg) {
    const uid_t id = UnusedUserId();
    const bool drop = RunsAsRoot();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Groups and gid go before the uid, since without root's uid they could no longer be changed.
    // If any step fails, the child ends with 126 and body never runs with root's rights.
    if (drop &&
        (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0))
        _exit(126);
    // _exit keeps the child from returning into the test runner or flushing output buffered by the
    // parent.
    _exit(body(arg));
}

int FinishChild(pid_t pid, int seconds) {
    if (pid < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        // WNOHANG makes waitpid return 0 while the child runs, so the deadline is checked about
        // every 10 ms.
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (got < 0 || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // Reaps the killed child, so that no zombie is left behind.
    waitpid(pid, &status, 0);
    return -1;
}
