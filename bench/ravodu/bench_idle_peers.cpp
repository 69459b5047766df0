// RAVODU.EXE while another program holds idle connections and opens each again as soon as the
// server closes it: how long good requests take (goal: within a second), how many fail, how
// fast the connections turn over, and the server's peak memory and descriptors.
#include "client/connection.h"
#include "client/requests.h"
#include "good_request.h"
#include "process_status.h"
#include "ravodu/server.h"
#include "ravodu_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPhase = 6s;
constexpr auto kRequestPace = 50ms;

const char* kData = "VERSION: 1.22 bench\n"
                    "RUN: alice | ws-alice | 4312 | cad | Mon Jan  5 09:07\n"
                    "RUN: bob | ws-bob | 10077 | cad | Tue Feb 17 14:30\n";

struct Figures {
    std::vector<double> ms; // each good request's time
    int failed = 0;
    long peak_descriptors = 0;
};

// A version request, or a run list read to its end.
long peak_kib(pid_t pid) {
    return ProcessStatusKb(pid, "VmHWM");
}

Figures good_requests_for(const RavoduProcess& server, std::chrono::seconds phase) {
    Figures f;
    const ServerEntry e = server.entry();
    auto end = Clock::now() + phase;
    for (int i = 0; Clock::now() < end; ++i) {
        auto start = Clock::now();
        bool ok = AnswersAGoodRequest(e, i, 2, 10);
        f.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        f.failed += !ok;
        f.peak_descriptors = std::max(f.peak_descriptors, open_descriptors(server.process.pid));
        std::this_thread::sleep_until(start + kRequestPace);
    }
    return f;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One phase: `idle` connections reopened at once as they close, good requests meanwhile.
bool phase(const RavoduProcess& server, const char* what, int idle) {
    ReopenedIdlePeers others(server.port, idle, 0us);
    std::this_thread::sleep_for(1s); // every idle connection is made and the turnover under way
    const long before = others.reopened();
    const auto start = Clock::now();
    Figures f = good_requests_for(server, kPhase);
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    const double turnover = static_cast<double>(others.reopened() - before) / secs;
    const double slowest = f.ms.empty() ? 0 : *std::max_element(f.ms.begin(), f.ms.end());
    const long fd_cap = static_cast<long>(kMaxPeers + kReservedDescriptors);
    const bool met = slowest <= 1000 && f.failed == 0 && f.peak_descriptors <= fd_cap;
    std::printf("%s: %d idle connections, %.0f reopened/s; %zu good requests, %d failed, median "
                "%.1f ms, slowest %.1f ms (goal <= 1000 ms, none failed): %s\n",
                what, idle, turnover, f.ms.size(), f.failed, median(f.ms), slowest,
                met ? "met" : "NOT MET");
    std::printf("%s: peak descriptors of RAVODU.EXE %ld (the cap: %ld)\n", what, f.peak_descriptors,
                fd_cap);
    return met;
}

} // namespace

int main() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    RavoduProcess server;
    if (!server.start(kData)) {
        std::fprintf(stderr, "RAVODU.EXE did not start\n");
        return 1;
    }
    bool met = phase(server, "idle", 2500);
    met = phase(server, "churn", static_cast<int>(kMaxPeers) + 1000) && met;
    const long peak = peak_kib(server.process.pid);
    std::printf("idle connections: peak memory of RAVODU.EXE %.1f MB (goal under 64 MB): %s\n",
                peak / 1024.0, peak < 64 * 1024 ? "met" : "NOT MET");
    return met && peak < 64 * 1024 ? 0 : 1;
}
