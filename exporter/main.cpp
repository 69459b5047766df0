// vora_license_exporter: the state of VORA license servers for Prometheus.
#include "build_info.h"
#include "client/program_servers.h"
#include "client/vora_file.h"
#include "exporter/guarded_server.h"
#include "exporter/http_service.h"
#include "exporter/run.h"
#include "exporter/service_install.h"
#include "platform/socket.h"

#include <atomic>
#include <cerrno>
#include <httplib.h>
#include <iostream>
#include <set>
#include <thread>

namespace {

// Differs from the 1 that serve() returns when listening fails.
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
    // Compares the texts as written, so two spellings of one server both stay. Servers from
    // --server come first and keep their order.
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

// True once `stop_fd` is readable; false when `over` was set first (the server stopped by
// itself).
bool wait_for_stop(int stop_fd, const std::atomic<bool>& over) {
    PlatformPollFd p = platform_poll_entry(stop_fd, POLLIN);
    while (!over) {
        // The short time-out lets the loop notice `over` within about 200 ms, as setting it does
        // not wake the poll.
        int n = platform_poll(&p, 1, 200);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// Listens as the flags say and serves until a stop request.
int serve(const ExporterSetup& setup, const RunControl& run) {
    // Dereferenced unchecked because parse_exporter_options() accepts only addresses that parse,
    // and the default is one.
    ListenAddress at = *parse_listen_address(setup.options.listen_address);
    std::string host = at.host.empty() ? "0.0.0.0" : at.host;
    GuardedServer server;
    ExporterCounters counters;
    install_routes(server, setup, counters);
    // Port 0 lets the system choose, and the port it chose is what the log line reports; a failed
    // bind gives a value that is not positive.
    int port = at.port == 0 ? server.bind_to_any_port(host) : at.port;
    if (port <= 0 || (at.port != 0 && !server.bind_to_port(host, port))) {
        exporter_log(run, ExporterEvent::Failed,
                     "cannot listen on " + setup.options.listen_address);
        return 1;
    }
    exporter_log(run, ExporterEvent::Started,
                 "listening on " + host + ":" + std::to_string(port) + " with " +
                     std::to_string(setup.targets.size()) + " servers");
    // Comes after the bind, so readiness is not reported for a port that could not be had.
    run.ready();
    std::atomic<bool> over{false};
    // Listening blocks this thread, so a second one waits for the stop request and ends the
    // listening from outside.
    std::thread stopper([&] {
        if (wait_for_stop(run.stop_fd, over))
            run.stopping();
        server.stop();
    });
    bool ok = server.listen_with_backlog();
    // Set before the join, or a listener that ended by itself would leave the join waiting for a
    // stop request. The join must come before `over` and `server` go out of scope, since the
    // thread uses both.
    over = true;
    stopper.join();
    if (!ok) {
        exporter_log(run, ExporterEvent::Failed, "the listener failed");
        return 1;
    }
    exporter_log(run, ExporterEvent::Stopped, "stopped");
    return 0;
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
    // Handled before the servers are parsed, so a bad --server text cannot keep the service from
    // being removed.
    if (options->uninstall_service)
        return exporter_uninstall_service();
    ExporterSetup setup{*options, {}, {}};
    if (!collect_targets(setup, argv[0], &error))
        return usage_error(error);
    // Follows collect_targets(), so a command line with a bad server is refused now and not
    // installed.
    if (options->install_service)
        return exporter_install_service(
            service_arguments(std::vector<std::string>(argv, argv + argc)));
    // Needs the collected targets, which is why the setup starts with an empty allow-list.
    setup.probe_allow = probe_allow_list(setup);
    return exporter_run(options->scrape_timeout,
                        [&](const RunControl& run) { return serve(setup, run); });
}
