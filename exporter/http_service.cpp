/*
 * Registers the exporter's routes on the HTTP library's server and builds their answers. A scrape
 * of the telemetry path joins the exporter's own counters to samples of the configured servers,
 * with overlapping scrapes sharing one sampling round through SharedSampling. A probe passes
 * parsing, the allow-list and a limit on probes at once, in that order, before its target is
 * asked. Both take their time limit from scrape_seconds(), and the atomic counters are shared by
 * the handlers, which may run on several threads.
 */
#include "exporter/http_service.h"
#include "build_info.h"

#include "exporter/http_limits.h"
#include "exporter/server_metrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <future>
#include <httplib.h>
#include <memory>
#include <mutex>

namespace {

constexpr double kAnswerRoom = 0.5; // seconds left to write the answer

std::string landing_page(const ExporterOptions& o) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>VORA License "
           "Exporter</title></head>\n<body><h1>VORA License Exporter</h1>\n<p><a href=\"" +
           o.telemetry_path + "\">Metrics</a> (the exporter and the servers it was given)</p>\n" +
           "<p>One server: <code>/probe?target=TEXT</code>, for a server that --server, "
           "--discover or --probe.allow names</p>\n</body></html>\n";
}

// Taken when sampling is about to start, so the time spent on parsing or on the checks before it
// is not part of the limit.
ExchangeClock::time_point scrape_deadline(const ExporterOptions& o, const httplib::Request& req) {
    double seconds = scrape_seconds(o.scrape_timeout,
                                    req.get_header_value("X-Prometheus-Scrape-Timeout-Seconds"));
    return ExchangeClock::now() + std::chrono::duration_cast<ExchangeClock::duration>(
                                      std::chrono::duration<double>(seconds));
}

// The sample is a double, which holds whole counts exactly up to 2^53.
MetricFamily counter(const char* name, const char* help, uint64_t value) {
    return {name, help, "counter", {{{}, static_cast<double>(value)}}};
}

std::vector<MetricFamily> own_families(const ExporterSetup& setup, const ExporterCounters& c) {
    return {
        {"vora_exporter_build_info",
         "The exporter's version.",
         "gauge",
         {{{{"version", kBuildVersion}}, 1}}},
        {"vora_exporter_servers",
         "Servers reported on the telemetry path.",
         "gauge",
         {{{}, static_cast<double>(setup.targets.size())}}},
        counter("vora_exporter_metrics_scrapes_total", "Scrapes of the telemetry path.",
                c.metrics_scrapes),
        counter("vora_exporter_probes_total", "Requests of /probe.", c.probes),
        counter("vora_exporter_failed_requests_total",
                "HTTP requests answered with an error status.", c.failed_requests),
    };
}

void reply_metrics(httplib::Response& res, const std::vector<MetricFamily>& families) {
    res.set_content(write_families(families), kExpositionContentType);
}

// Scrapes of the telemetry path that arrive while one asks the servers share its answers: a
// burst of scrapes costs the servers one round of requests and the exporter one set of sockets.
struct SharedSampling {
    // Guards only the look at `running` and its replacement; it is not held while servers are
    // asked, so later scrapes can get in and find the round under way.
    std::mutex mutex;
    std::shared_future<std::vector<ServerSample>> running;
};

std::vector<ServerSample> sample_shared(SharedSampling& shared, const ExporterSetup& setup,
                                        const httplib::Request& req) {
    std::promise<std::vector<ServerSample>> mine;
    std::shared_future<std::vector<ServerSample>> answer;
    {
        std::lock_guard lock(shared.mutex);
        // A zero wait only asks whether the last round has finished. A finished round is not
        // reused: its future is ready, so the next scrape starts a new one and no answer is older
        // than the scrapes that overlapped it.
        bool busy = shared.running.valid() &&
                    shared.running.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        if (busy)
            answer = shared.running;
        else
            shared.running = mine.get_future().share();
    }
    // Only a scrape that found a round under way holds a valid future here. It blocks until that
    // round ends, under the deadline of the request that started it.
    if (answer.valid())
        return answer.get();
    std::vector<ServerSample> samples =
        sample_servers(setup.targets, scrape_deadline(setup.options, req));
    // Wakes the waiting scrapes. Should sample_servers throw instead, the destruction of `mine`
    // makes the future ready with a broken_promise error: the waiters fail as well, but the next
    // scrape starts afresh.
    mine.set_value(samples);
    return samples;
}

void serve_metrics(const ExporterSetup& setup, ExporterCounters& c, SharedSampling& shared,
                   const httplib::Request& req, httplib::Response& res) {
    // Counted before own_families() reads the counters, so the answer includes the scrape it
    // belongs to.
    ++c.metrics_scrapes;
    std::vector<ServerSample> samples = sample_shared(shared, setup, req);
    std::vector<MetricFamily> families = own_families(setup, c);
    std::vector<MetricFamily> servers = server_families(samples, true, setup.options.users);
    families.insert(families.end(), servers.begin(), servers.end());
    reply_metrics(res, families);
}

// One of the probes that may run at once, while it lives; `taken` is false past the bound.
struct ProbeSlot {
    std::atomic<int>& running;
    bool taken;
    // The atomic increment and the comparison use the same result, so two probes cannot both take
    // the last place: with a bound of 24, the 25th sees 25 and is refused. A refused slot has been
    // counted too, which is why the destructor always subtracts.
    explicit ProbeSlot(std::atomic<int>& r)
        : running(r), taken(++r <= http_limits::kProbesAtOnce) {}
    ~ProbeSlot() { --running; }
};

void serve_probe(const ExporterSetup& setup, ExporterCounters& c, const httplib::Request& req,
                 httplib::Response& res) {
    // Counts refused requests too, whether for a bad target, a forbidden one or a full house.
    ++c.probes;
    if (!req.has_param("target") || req.get_param_value("target").empty()) {
        res.status = 400;
        res.set_content("The target parameter is missing: /probe?target=TEXT\n", "text/plain");
        return;
    }
    std::string text = req.get_param_value("target");
    std::string error;
    std::optional<Target> target = parse_target(text, &error);
    if (!target) {
        res.status = 400;
        res.set_content(error + ": " + text + "\n", "text/plain");
        return;
    }
    // Checked before a slot is taken, so forbidden targets use up none of the places for probes.
    if (!probe_allowed(setup.probe_allow, target->entry)) {
        res.status = 403;
        res.set_content("403 Forbidden: this exporter is not told to probe " + text +
                            " (--server, --discover or --probe.allow)\n",
                        "text/plain");
        return;
    }
    // A named local, since its place must stay taken until sample_servers() has returned; a
    // temporary would give it back at once.
    ProbeSlot slot(c.probes_running);
    if (!slot.taken) {
        res.status = 503;
        res.set_header("Retry-After", "1");
        res.set_content("503 Service Unavailable: " + std::to_string(http_limits::kProbesAtOnce) +
                            " probes are already running; try again\n",
                        "text/plain");
        return;
    }
    std::vector<ServerSample> samples =
        sample_servers({*target}, scrape_deadline(setup.options, req));
    reply_metrics(res, server_families(samples, false, setup.options.users));
}

// The body of an error the library found before any route ran.
std::string error_text(int status) {
    switch (status) {
    case 400:
        return "400 Bad Request: not an HTTP request this exporter understands\n";
    case 404:
        return "404 Not Found: try / for the paths this exporter serves\n";
    case 413:
        return "413 Payload Too Large: the exporter takes no request body over " +
               std::to_string(http_limits::kBodyBytes / 1024) + " KB\n";
    case 414:
        return "414 URI Too Long: the request line is longer than the exporter accepts\n";
    default:
        return std::to_string(status) + " The request failed\n";
    }
}

} // namespace

double scrape_seconds(double flag, const std::string& header) {
    double limit = 0;
    auto [end, ec] = std::from_chars(header.data(), header.data() + header.size(), limit);
    // The whole header must be a number. An empty or malformed one, and the "inf" and "nan" that
    // from_chars accepts, fall back to the flag.
    if (ec != std::errc() || end != header.data() + header.size() || !std::isfinite(limit) ||
        limit <= 0)
        return flag;
    // Half a second is kept for the answer, but never more than half the limit: 10 gives 9.5,
    // while 0.6 gives 0.3 rather than 0.1. The flag remains the upper bound, so a flag of 10 with
    // a header of 15 gives 10.
    return std::min(flag, std::max(limit - kAnswerRoom, limit / 2));
}

ProbeAllowList probe_allow_list(const ExporterSetup& setup) {
    ProbeAllowList allow{{}, setup.options.probe_allow};
    // Members are listed singly, so /probe may also ask just one server of a redundant group.
    for (const Target& t : setup.targets)
        allow.members.insert(allow.members.end(), t.entry.members,
                             t.entry.members + t.entry.member_count);
    return allow;
}

// The handlers keep references to `setup` and `counters`, so both must outlive the server's use of
// them.
void install_routes(httplib::Server& server, const ExporterSetup& setup,
                    ExporterCounters& counters) {
    server.Get("/", [&setup](const httplib::Request&, httplib::Response& res) {
        res.set_content(landing_page(setup.options), "text/html; charset=utf-8");
    });
    // Captured by value below, so the state shared between scrapes lives as long as the route's
    // handler.
    auto shared = std::make_shared<SharedSampling>();
    server.Get(setup.options.telemetry_path,
               [&, shared](const httplib::Request& req, httplib::Response& res) {
                   serve_metrics(setup, counters, *shared, req, res);
               });
    server.Get("/probe", [&](const httplib::Request& req, httplib::Response& res) {
        serve_probe(setup, counters, req, res);
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A handler that wrote its own explanation keeps it, such as the 403 and 503 of
        // serve_probe().
        if (res.body.empty())
            res.set_content(error_text(res.status), "text/plain");
    });
    server.set_logger([&counters](const httplib::Request&, const httplib::Response& res) {
        // Judged by the final status, so that refusals by a handler and errors of the library go
        // into the same counter.
        if (res.status >= 400)
            ++counters.failed_requests;
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            // The client gets a fixed text; what the exception said is not passed on.
            res.status = 500;
            res.set_content("500 Internal error\n", "text/plain");
        });
}
