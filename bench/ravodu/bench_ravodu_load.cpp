// RAVODU.EXE under 32 concurrent loopback clients: requests per second and its peak memory.
#include "client/connection.h"
#include "client/requests.h"
#include "good_request.h"
#include "ravodu_process.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 32;
constexpr auto kDuration = std::chrono::seconds(3);

const char* kData = "VERSION: 1.22 bench\n"
                    "RUN: alice | ws-alice | 4312 | cad | Mon Jan  5 09:07\n"
                    "RUN: bob | ws-bob | 10077 | cad | Tue Feb 17 14:30\n"
                    "VENDOR: tessaly | Northwind | t.lic\n"
                    "PRODUCT: tessaly | cad | 31-dec-2026 | CAD modeller\n";

// Returns the whole line, with the kernel's own unit, for printing as it is; if the process or the
// key is not found, the key with a question mark.
std::string status_line(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string l; std::getline(in, l);)
        if (l.rfind(key, 0) == 0)
            return l;
    return std::string(key) + " ?";
}

} // namespace

int main() {
    RavoduProcess server;
    if (!server.start(kData)) {
        std::fprintf(stderr, "RAVODU.EXE did not start\n");
        return 1;
    }
    // The mark never falls while the process runs, so this earlier reading shows how much of the
    // final one the load added.
    std::printf("before load: %s\n", status_line(server.process.pid, "VmHWM").c_str());
    ServerEntry e = server.entry();
    std::atomic<long> done{0}, failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < kClients; ++t)
        clients.emplace_back([&, t] {
            // Each client starts from its own number, so they do not all pass the same i at once.
            // The flag is read only between requests: one already begun is finished and counted.
            for (int i = t; !stop.load(); ++i)
                (AnswersAGoodRequest(e, i, 2, 5) ? done : failed)++;
        });
    std::this_thread::sleep_for(kDuration);
    stop = true;
    for (auto& c : clients)
        c.join();
    // Taken after the joins, so the time also covers the requests that ended after stop was set.
    // 62,000 requests in 3.1 s give 20,000 a second.
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d clients, %.1f s: %ld requests, %ld failed, %.0f requests/s\n", kClients, secs,
                done.load(), failed.load(), static_cast<double>(done.load()) / secs);
    std::printf("peak memory of RAVODU.EXE: %s\n",
                status_line(server.process.pid, "VmHWM").c_str());
    // Only failed requests make the run fail; speed and memory are just reported.
    return failed.load() == 0 ? 0 : 1;
}
