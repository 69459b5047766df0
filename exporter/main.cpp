// vora_license_exporter: the state of VORA license servers for Prometheus.
#include "build_info.h"
#include "client/program_servers.h"
#include "client/vora_file.h"
#include "exporter/guarded_server.h"
#include "exporter/http_service.h"

#include <csignal>
#include <httplib.h>
#include <iostream>
#include <pthread.h>
#include <set>
#include <sys/resource.h>
#include <thread>

namespace {

constexpr int kUsageError = 2;

int usage_error(const std::string& error) {
    std::cerr << "vora_license_exporter: " << error << "\nTry 'vora_license_exporter --help'.\n";
    return kUsageError;
}

// The servers of the telemetry path, each text once; false with `error` for a bad one.
bool collect_targets(ExporterSetup& setup, const char* program, std::string* error) {
    std::vector<std::string> texts = setup.options.servers;
    if (setup.options.discover) {
        apply_vora_file();
        std::vector<std::string> found = program_server_texts(program);
        texts.insert(texts.end(), found.begin(), found.end());
    }
    std::set<std::string> seen;
    for (const std::string& text : texts) {
        if (!seen.insert(text).second)
            continue;
        std::string why;
        std::optional<Target> t = parse_target(text, &why);
        if (!t) {
            *error = why + ": " + text;
            return false;
        }
        setup.targets.push_back(std::move(*t));
    }
    return true;
}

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

} // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<ExporterOptions> options =
        parse_exporter_options(std::vector<std::string>(argv, argv + argc), &error);
    if (!options)
        return usage_error(error);
    if (options->help) {
        std::cout << exporter_usage();
        return 0;
    }
    if (options->version) {
        std::cout << "vora_license_exporter, version " << kBuildVersion << "\n";
        return 0;
    }
    ExporterSetup setup{*options, {}, {}};
    if (!collect_targets(setup, argv[0], &error))
        return usage_error(error);
    setup.probe_allow = probe_allow_list(setup);
    ListenAddress at = *parse_listen_address(options->listen_address);
    std::string host = at.host.empty() ? "0.0.0.0" : at.host;

    raise_open_file_limit();
    sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    GuardedServer server;
    ExporterCounters counters;
    install_routes(server, setup, counters);
    int port = at.port == 0 ? server.bind_to_any_port(host) : at.port;
    if (port <= 0 || (at.port != 0 && !server.bind_to_port(host, port))) {
        std::cerr << "vora_license_exporter: cannot listen on " << options->listen_address << "\n";
        return 1;
    }
    std::cerr << "vora_license_exporter: listening on " << host << ":" << port << " with "
              << setup.targets.size() << " servers\n";
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.stop();
    });
    bool ok = server.listen_with_backlog();
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok ? 0 : 1;
}
