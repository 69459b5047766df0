// RAVODU.EXE: the stand-in license server.
#include "build_info.h"
#include "platform/path.h"
#include "platform/self_path.h"
#include "platform/whole_file.h"
#include "ravodu/listen_port.h"
#include "ravodu/options.h"
#include "ravodu/server.h"
#include "ravodu/server_info.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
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

// False when a stop signal came during the delay.
bool start_delay(double seconds) {
    if (seconds <= 0)
        return true;
    pollfd p{stop_pipe[0], POLLIN, 0};
    int r;
    do
        r = poll(&p, 1, static_cast<int>(seconds * 1000));
    while (r < 0 && errno == EINTR);
    return r == 0;
}

std::string default_data_path() {
    return platform_directory_of(platform_executable_path()) + "server_data";
}

bool write_port_file(const std::string& path, int port) {
    return write_whole_file(path, std::to_string(port) + "\n", WholeFileWrite::replace);
}

std::optional<JobEndKey> read_key(ServerLog& log) {
    JobEndKeySettings settings = read_job_end_key_settings();
    for (const std::string& problem : settings.problems)
        log_line(log, "-", problem);
    if (!settings.key)
        log_line(log, "-",
                 settings.problems.empty() ? "no job-end key configured: ending jobs refused"
                                           : "no usable job-end key: ending jobs refused");
    return settings.key;
}

int fail(ServerLog& log, const std::string& text) {
    log_line(log, "-", text);
    std::fprintf(stderr, "RAVODU.EXE: %s\n", text.c_str());
    return 1;
}

int serve(const Options& o) {
    ServerState state;
    log_open(state.log, "ravodu.log");
    std::string path = o.data_path.empty() ? default_data_path() : o.data_path;
    std::string error;
    auto data = read_license_data(path, &error);
    if (!data)
        return fail(state.log, "cannot read license data: " + error);
    state.data = std::move(*data);
    state.key = read_key(state.log);
    ServerConfig config;
    config.listen_address = o.listen_address;
    if (o.port) {
        config.port = *o.port;
        log_line(state.log, "-", "port " + std::to_string(*o.port) + " from --port");
    } else {
        auto chosen = choose_listen_port(state.data.server, this_machine_names(), &error);
        if (!chosen)
            return fail(state.log, error);
        config.port = chosen->port;
        log_line(state.log, "-", chosen->reason);
    }
    config.request_timeout_ms = static_cast<int>(o.timeout * 1000);
    if (!start_delay(o.start_delay)) {
        log_line(state.log, "-", "stopped during the start-up delay");
        return 0;
    }
    int port = 0;
    int fd = server_listen(config, &port, &error);
    if (fd < 0)
        return fail(state.log, error);
    if (!o.port_file.empty() && !write_port_file(o.port_file, port))
        return fail(state.log, "cannot write the port file " + o.port_file);
    log_line(state.log, "-",
             "started on " + config.listen_address + ":" + std::to_string(port) + " with " + path);
    sd_notify(0, "READY=1");
    server_run(fd, stop_pipe[0], state, config);
    sd_notify(0, "STOPPING=1");
    close(fd);
    log_line(state.log, "-", "stopped");
    log_close(state.log);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parse_options(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "RAVODU.EXE: %s\nTry RAVODU.EXE --help\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("RAVODU.EXE %s (%s)\n", kBuildVersion, kBuildDate);
        return 0;
    }
    if (options->fail_start) {
        std::fputs("RAVODU.EXE: exiting at once as asked (--fail-start)\n", stderr);
        return 1;
    }
    if (options->info) {
        if (!write_server_info("", &error)) {
            std::fprintf(stderr, "RAVODU.EXE: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (!install_stop_signals()) {
        std::perror("RAVODU.EXE: pipe");
        return 1;
    }
    return serve(*options);
}
