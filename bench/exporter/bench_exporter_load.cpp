// /metrics under hostile and heavy HTTP load: 16 clients trickling their heads a byte at a time,
// 1,000 connections arriving at once, and 16 probes waiting on a server that never answers. The
// latency of a scrape of 10 loopback servers under each (median of 3), against the goal of under
// 1 s, and the exporter's peak memory through all of them against 64 MB.
#include "exporter_process.h"
#include "fake_peer.h"
#include "many_servers.h"
#include "process_status.h"
#include "ravodu_process.h"
#include "temp_folder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRuns = 3;
constexpr double kGoalSeconds = 1.0;
constexpr double kGoalMegabytes = 64.0;

// The seconds of one scrape of /metrics, or a large number when it failed.
double scrape_seconds(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto start = Clock::now();
    auto res = client.Get("/metrics");
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    return res && res->status == 200 ? s : 999;
}

double peak_megabytes(pid_t pid) {
    return ProcessStatusKb(pid, "VmHWM") / 1024.0;
}

// Sixteen clients send a head a byte every 200 ms while the scrape runs.
double under_trickling(int port) {
    std::vector<int> slow;
    for (int i = 0; i < 16; ++i)
        if (int fd = raw_connect(port);
            fd >= 0 && send(fd, "GET / HTTP/1.1\r\nX: ", 19, MSG_NOSIGNAL) > 0)
            slow.push_back(fd);
    std::atomic<bool> done{false};
    std::thread trickler([&] {
        while (!done) {
            for (int fd : slow)
                (void)!send(fd, "y", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(200ms);
        }
    });
    std::this_thread::sleep_for(500ms); // every one of them has started its head
    double s = scrape_seconds(port);
    done = true;
    trickler.join();
    for (int fd : slow)
        close(fd);
    return s;
}

// A thousand connections, each sending a scrape at once, as `ab -c 1000` does.
double under_thousand_connections(int port, int* failed) {
    std::vector<int> fds;
    const char request[] = "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    for (int i = 0; i < 1000; ++i)
        if (int fd = raw_connect(port); fd >= 0)
            fds.push_back(fd);
    for (int fd : fds)
        (void)!send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
    double s = scrape_seconds(port);
    *failed = 1000 - static_cast<int>(fds.size());
    for (int fd : fds) {
        timeval tv{30, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[16];
        *failed += recv(fd, buf, sizeof buf, 0) < 12 || std::string(buf, 12) != "HTTP/1.1 200";
        close(fd);
    }
    return s;
}

// Sixteen probes of a silent allowed server wait for the scrape time-out during the scrape.
double under_silent_probes(int port, int silent_port) {
    std::string path = "/probe?target=" + std::to_string(silent_port) + "%40127.0.0.1";
    std::vector<std::future<void>> probes;
    for (int i = 0; i < 16; ++i)
        probes.push_back(std::async(std::launch::async, [port, path] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30, 0);
            client.Get(path);
        }));
    std::this_thread::sleep_for(500ms); // every probe is waiting
    double s = scrape_seconds(port);
    for (auto& p : probes)
        p.get();
    return s;
}

double median_of(const std::function<double()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i)
        times.push_back(run());
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

const char* verdict(bool met) {
    return met ? "met" : "NOT MET";
}

} // namespace

int main() {
    std::string dir = MakeTempFolder("vora-bench-exporter-load").string();
    ManyServers servers(10, 10ms);
    SilentPort silent;
    std::vector<std::string> flags = {"--scrape.timeout=5s", "--probe.allow=127.0.0.1:*"};
    for (int port : servers.ports)
        flags.push_back("--server=" + std::to_string(port) + "@127.0.0.1");
    ExporterProcess exporter;
    if (!exporter.start(flags, dir)) {
        std::fprintf(stderr, "the exporter did not start: %s\n", exporter.child.log().c_str());
        return 1;
    }
    int port = exporter.port, failed = 0;
    struct Row {
        const char* what;
        double seconds;
    } rows[] = {
        {"16 clients trickling headers", median_of([&] { return under_trickling(port); })},
        {"1000 connections at once",
         median_of([&] { return under_thousand_connections(port, &failed); })},
        {"16 probes of a silent server",
         median_of([&] { return under_silent_probes(port, silent.port); })},
    };
    double peak = peak_megabytes(exporter.child.program.pid);
    exporter.child.stop();
    std::filesystem::remove_all(dir);
    bool all_met = true;
    for (const Row& r : rows) {
        bool met = r.seconds < kGoalSeconds;
        all_met = all_met && met;
        std::printf("/metrics under %s (goal < %.1f s): median %.3f s of %d: %s\n", r.what,
                    kGoalSeconds, r.seconds, kRuns, verdict(met));
    }
    std::printf("requests of the last 1000 connections that failed: %d\n", failed);
    bool memory_met = peak > 0 && peak < kGoalMegabytes;
    std::printf("exporter peak memory under the load (goal < %.0f MB): %.1f MB: %s\n",
                kGoalMegabytes, peak, verdict(memory_met));
    return all_met && memory_met ? 0 : 1;
}
