#include "ravodu/run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace {

int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    int saved = errno;
    char b = 1;
    (void)!write(stop_pipe[1], &b, 1);
    errno = saved;
}

bool install_stop_signals() {
    if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return true;
}

void notify_ready() {
    sd_notify(0, "READY=1");
}

void notify_stopping() {
    sd_notify(0, "STOPPING=1");
}

} // namespace

int run_stoppable(const std::function<int(const RunControl&)>& serve) {
    if (!install_stop_signals()) {
        std::perror("RAVODU.EXE: pipe");
        return 1;
    }
    return serve(RunControl{stop_pipe[0], notify_ready, notify_stopping});
}
