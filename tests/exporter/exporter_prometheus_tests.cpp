// Debian's Prometheus scrapes the exporter on loopback in both patterns (the servers of
// /metrics, and /probe?target= through relabelling) while the test starts and ends jobs on the
// stand-in servers and stops one of them; the series are read back through Prometheus's API.
#include "exporter_process.h"
#include "file_text.h"
#include "loopback_port.h"
#include "ravodu_process.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPrometheus = "/usr/bin/prometheus";
// Label matchers that both_report() puts inside a selector's braces as they stand.
constexpr const char* kCad = "product=\"cad\",state=\"running\"";

// Writes one RUN line per job, so 2 gives user0 and user1. With 0 the PRODUCT line remains, so the
// product is still known but has no jobs.
std::string server_data(int running) {
    std::string data = "VERSION: 1.22 stand-in\n"
                       "VENDOR: tess | Test Customer | tess.lic\n"
                       "PRODUCT: tess | cad | 31-dec-2026 | CAD\n";
    for (int i = 0; i < running; ++i)
        data += "RUN: user" + std::to_string(i) + " | ws | " + std::to_string(100 + i) +
                " | cad | Mon Jan  5 09:07\n";
    return data;
}

std::string text_of(int port) {
    return std::to_string(port) + "@127.0.0.1";
}

std::string prometheus_config(int exporter_port, const std::vector<std::string>& targets) {
    std::string exporter = "127.0.0.1:" + std::to_string(exporter_port);
    std::string list;
    for (const std::string& t : targets)
        list += (list.empty() ? "'" : ", '") + t + "'";
    return "global:\n"
           "  scrape_interval: 1s\n"
           "  scrape_timeout: 1s\n"
           "scrape_configs:\n"
           "  - job_name: vora\n"
           "    static_configs:\n"
           "      - targets: ['" +
           exporter +
           "']\n"
           "  - job_name: vora_probe\n"
           "    metrics_path: /probe\n"
           "    static_configs:\n"
           "      - targets: [" +
           list +
           "]\n"
           "    relabel_configs:\n"
           "      - source_labels: [__address__]\n"
           "        target_label: __param_target\n"
           "      - source_labels: [__param_target]\n"
           "        target_label: instance\n"
           "      - target_label: __address__\n"
           "        replacement: '" +
           exporter + "'\n";
}

class PrometheusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(access(kPrometheus, X_OK), 0)
            << kPrometheus << " is missing: scripts/install-deps installs the package prometheus";
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
    }
    // Goes from the scraper back to the servers, and removes the folder last because the processes
    // keep their logs and data in it. It also runs after a failed SetUp, when stop() finds no
    // child and returns at once.
    void TearDown() override {
        prometheus.stop();
        exporter.child.stop();
        a.reset();
        b.reset();
        std::filesystem::remove_all(dir);
    }

    // A stand-in on `port` (0: a new one) with `running` jobs of the product cad.
    std::unique_ptr<RavoduProcess> stand_in(int running, int port = 0) {
        auto r = std::make_unique<RavoduProcess>();
        std::vector<std::string> args;
        if (port)
            args = {"--port", std::to_string(port)};
        // ASSERT cannot be used in a function that returns a value, so a failed start is recorded
        // and the object is returned all the same.
        EXPECT_TRUE(r->start(server_data(running), args));
        return r;
    }

    void start_prometheus() {
        int port = FreeLoopbackPort();
        WriteFile(dir + "/prometheus.yml", prometheus_config(exporter.port, targets));
        ASSERT_TRUE(prometheus.start({kPrometheus, "--config.file=" + dir + "/prometheus.yml",
                                      "--storage.tsdb.path=" + dir + "/data",
                                      "--web.listen-address=127.0.0.1:" + std::to_string(port)},
                                     dir, dir + "/prometheus.log"));
        // A fatal failure leaves only this function, so the caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        ASSERT_TRUE(
            prometheus.wait_for_log(std::regex("Server is ready to receive web requests"), 60s))
            << prometheus.log();
        api_port = port;
    }

    // label value -> sample value of an instant query.
    std::map<std::string, double> query(const std::string& promql, const std::string& label) {
        httplib::Client client("127.0.0.1", api_port);
        client.set_read_timeout(10, 0);
        // The braces, quotes and equals signs of a selector must be encoded to pass through a URL.
        auto res = client.Get("/api/v1/query?query=" + httplib::detail::encode_query_param(promql));
        std::map<std::string, double> out;
        // Any failure gives an empty map, which both_report() takes as "not yet" and tries again.
        if (!res || res->status != 200)
            return out;
        auto json = nlohmann::json::parse(res->body, nullptr, false);
        if (json.is_discarded())
            return out;
        // Each value is a pair of timestamp and sample, the sample being a string. Series with the
        // same label value overwrite one another, so the selector should leave one series per
        // server.
        for (const auto& r : json["data"]["result"])
            if (r["metric"].contains(label))
                out[r["metric"][label].get<std::string>()] =
                    std::stod(r["value"][1].get<std::string>());
        return out;
    }

    // Waits until both patterns report `value` for the server: by its server label under the
    // job vora, by its instance under vora_probe. `matchers` narrow the metric's series.
    bool both_report(const std::string& metric, const std::string& server, double value,
                     const std::string& matchers = "") {
        auto deadline = Clock::now() + 60s;
        // Leaves the selector open for the job matcher: vora_up{ without matchers, or
        // vora_jobs{product="cad",state="running", with kCad.
        std::string head = metric + "{" + matchers + (matchers.empty() ? "" : ",");
        while (Clock::now() < deadline) {
            auto direct = query(head + "job=\"vora\"}", "server");
            auto probed = query(head + "job=\"vora_probe\"}", "instance");
            last = "vora: " + describe(direct) + "; vora_probe: " + describe(probed);
            // The count() checks must come first: operator[] would insert 0 for a missing server,
            // and a wait for 0 would then succeed with no series at all.
            if (direct.count(server) && direct[server] == value && probed.count(server) &&
                probed[server] == value)
                return true;
            std::this_thread::sleep_for(250ms);
        }
        return false;
    }

    static std::string describe(const std::map<std::string, double>& m) {
        std::string s;
        for (const auto& [k, v] : m)
            s += k + "=" + std::to_string(v) + " ";
        return s;
    }

    std::string dir;
    std::unique_ptr<RavoduProcess> a, b;
    // Read once, when start_prometheus() writes the configuration; later changes do not reach
    // Prometheus.
    std::vector<std::string> targets;
    ExporterProcess exporter;
    ChildProcess prometheus;
    int api_port = 0;
    std::string last; // what the last wait saw
};

TEST_F(PrometheusTest, BothPatternsFollowJobsAndAStoppedServer) {
    a = stand_in(1);
    b = stand_in(1);
    ASSERT_TRUE(a && b && a->port && b->port);
    // Kept apart from the object because a is replaced below, while the configured targets go on
    // naming this port.
    int port_a = a->port;
    std::string ta = text_of(port_a), tb = text_of(b->port);
    targets = {ta, tb};
    ASSERT_TRUE(exporter.start({"--server", ta, "--server", tb}, dir)) << exporter.child.log();
    ASSERT_NO_FATAL_FAILURE(start_prometheus());

    EXPECT_TRUE(both_report("vora_up", ta, 1)) << last;
    EXPECT_TRUE(both_report("vora_jobs", ta, 1, kCad)) << last;
    EXPECT_TRUE(both_report("vora_jobs", tb, 1, kCad)) << last;

    // A second job starts on a: the stand-in comes back on its port with two.
    a->stop();
    a = stand_in(2, port_a);
    EXPECT_TRUE(both_report("vora_jobs", ta, 2, kCad)) << last;
    // Both jobs end.
    a->stop();
    a = stand_in(0, port_a);
    // Needs a series that is present with the value 0; one that has vanished does not count.
    EXPECT_TRUE(both_report("vora_jobs", ta, 0, kCad)) << last;

    // b stops: it is down in both patterns while a still reports.
    b->stop();
    EXPECT_TRUE(both_report("vora_up", tb, 0)) << last;
    EXPECT_TRUE(both_report("vora_up", ta, 1)) << last;
    // The expiry 31-dec-2026 from server_data() as midnight UTC: 1798761600, the start of 2027,
    // less 86400.
    EXPECT_TRUE(both_report("vora_product_expiry_timestamp_seconds", ta, 1798675200)) << last;
}

} // namespace
