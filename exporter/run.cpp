#include "exporter/run.h"

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// Every server of a scrape holds up to four sockets at once: the soft limit on open files
// (1024 under systemd) goes up to the hard one.
void raise_open_file_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// SIGTERM and SIGINT stop the server; they are taken by one thread that waits for them.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void nothing_to_tell() {}

} // namespace

int exporter_run(double, const std::function<int(const RunControl&)>& serve) {
    raise_open_file_limit();
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) {
        std::cerr << "vora_license_exporter: cannot open the stop pipe\n";
        return 1;
    }
    sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        char b = 1;
        (void)!write(stop[1], &b, 1);
    });
    int code = serve(RunControl{stop[0], nothing_to_tell, nothing_to_tell, false});
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    close(stop[0]);
    close(stop[1]);
    return code;
}

void exporter_log(const RunControl&, ExporterEvent, const std::string& text) {
    std::cerr << "vora_license_exporter: " << text << "\n";
}
