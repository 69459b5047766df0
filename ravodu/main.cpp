// RAVODU.EXE: the stand-in license server.
#include "build_info.h"
#include "platform/path.h"
#include "platform/self_path.h"
#include "platform/socket.h"
#include "platform/whole_file.h"
#include "ravodu/listen_port.h"
#include "ravodu/options.h"
#include "ravodu/run.h"
#include "ravodu/server.h"
#include "ravodu/server_info.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// False when a stop signal came during the delay.
bool start_delay(double seconds, int stop_fd) {
    if (seconds <= 0)
        return true;
    PlatformPollFd p = platform_poll_entry(stop_fd, POLLIN);
    int r;
    do
        r = platform_poll(&p, 1, static_cast<int>(seconds * 1000));
    while (r < 0 && errno == EINTR);
    return r == 0;
}

// Beside the program as it was started: the service may run it through a link in its
// installation, where its license lies, to the packaged program.
std::string default_data_path(const char* started_as) {
    std::string dir =
        started_as && started_as[0] == '/' ? platform_directory_of(started_as) : std::string();
    if (dir.empty())
        dir = platform_directory_of(platform_executable_path());
    return dir + "server_data";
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

int serve(const Options& o, const RunControl& run) {
    ServerState state;
    log_open(state.log, "ravodu.log");
    const std::string& path = o.data_path;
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
    config.max_peers = peer_cap(raise_open_file_limit());
    if (!start_delay(o.start_delay, run.stop_fd)) {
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
             "started on " + config.listen_address + ":" + std::to_string(port) + " with " + path +
                 ", at most " + std::to_string(config.max_peers) + " peers at once");
    run.ready();
    server_run(fd, run.stop_fd, state, config);
    run.stopping();
    platform_close_socket(fd);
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
    if (options->data_path.empty())
        options->data_path = default_data_path(argc > 0 ? argv[0] : nullptr);
    return run_stoppable([&](const RunControl& run) { return serve(*options, run); });
}
