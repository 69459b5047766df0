// Start-up probing with three silent servers listed before a live one: the time until the live
// one is chosen, against the goal of under 6 s (one by one it takes a wait per silent server).
#include "admin/servers/server_choices.h"
#include "fake_peer.h"
#include "ravodu_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr double kGoalSeconds = 6.0;

std::string at(int port) {
    return std::to_string(port) + "@127.0.0.1";
}

// Discovery sees only the listed servers; "localhost" at the default port refuses.
void list_servers(const std::vector<int>& ports, const std::string& dir, int refusing) {
    unsetenv("VORA_SECURITY_DIR");
    setenv("VORA_FILE", (dir + "/VORA_FILE").c_str(), 1);
    setenv("VORA_LICENSE_SERVER_PORT", std::to_string(refusing).c_str(), 1);
    std::string list;
    for (int p : ports)
        list += (list.empty() ? "" : " ") + at(p);
    setenv("VORA_LICENSE_SERVER", list.c_str(), 1);
}

// Seconds for one start-up probe, or a negative value when the live server was not chosen.
double one_probe(int expected) {
    auto start = std::chrono::steady_clock::now();
    ServerChoices choices = PrepareServerChoices("bench_startup_probe");
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return choices.chosen == expected ? took : -1;
}

double median_of_runs(int expected) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        double t = one_probe(expected);
        if (t < 0)
            return -1;
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    std::printf("    runs:");
    for (double t : times)
        std::printf(" %.2f", t);
    std::printf(" s\n");
    return times[times.size() / 2];
}

} // namespace

int main() {
    std::string dir = make_temp_dir();
    std::filesystem::current_path(dir);
    RavoduProcess live;
    if (!live.start("")) {
        std::fprintf(stderr, "the stand-in server did not start\n");
        return 1;
    }
    RefusingPort refusing;
    int status = 0;
    {
        FullBacklogPort a, b, c;
        list_servers({a.port, b.port, c.port, live.port}, dir, refusing.port);
        std::printf("start-up probe, 3 servers that never connect before a live one:\n");
        double t = median_of_runs(5);
        if (t < 0) {
            std::printf("    the live server was not chosen\n");
            status = 1;
        } else {
            std::printf("    median %.2f s (one by one about 15 s)\n", t);
            std::printf("start-up with three silent servers before a live one: %.2f s "
                        "(goal < %.1f s): %s\n",
                        t, kGoalSeconds, t < kGoalSeconds ? "met" : "NOT MET");
        }
    }
    {
        SilentPort a, b, c;
        list_servers({a.port, b.port, c.port, live.port}, dir, refusing.port);
        std::printf("start-up probe, 3 servers that accept and never answer before a live one:\n");
        double t = median_of_runs(5);
        if (t < 0) {
            std::printf("    the live server was not chosen\n");
            status = 1;
        } else {
            std::printf("    median %.2f s (bounded by the 10 s wait for a reply's first byte; "
                        "one by one about 30 s)\n",
                        t);
        }
    }
    live.stop();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return status;
}
