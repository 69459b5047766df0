// A scrape of /metrics with 10, 100 and 1,000 loopback servers that each answer after 10 ms:
// the time of a scrape against the goal of under 2 s for 1,000, the exporter's peak memory
// against 64 MB, and how the time grows from 10 to 1,000 servers (linear growth is 100x).
#include "exporter_process.h"
#include "many_servers.h"
#include "ravodu_process.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// An odd number, so the sorted times have a single middle entry: times[5 / 2] is times[2], the
// third of five.
constexpr int kRuns = 5;
constexpr double kGoalSeconds = 2.0;
constexpr double kGoalMegabytes = 64.0;
// main takes the results by position as small, mid and large and prints fixed labels for the
// ratios, so the sizes and their order must agree with that code.
constexpr int kSizes[] = {10, 100, 1000};

struct Figures {
    double median_seconds = 0;
    double cpu_seconds = 0; // the exporter's user and system time per scrape
    double peak_megabytes = 0;
    bool all_up = false;
};

// User and system time of a process so far.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or a parenthesis, so the
    // split is made after the last one. The + 2 passes the parenthesis and the space behind it,
    // which leaves field 3 first.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    // Skips the eleven fields 3 to 13; fields 14 and 15 are user and system time in clock ticks.
    // At 100 ticks a second, 150 and 50 give 2.0 s.
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The kernel gives this high-water mark in kB, so 51200 becomes 50.0. Without such a line the
// result is -1, which main counts as a missed memory goal.
double peak_megabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Searching on from at + 1 also finds matches that overlap.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

Figures measure(int servers, const std::string& dir) {
    // Declared before the exporter and so destroyed after it: the servers are there for the
    // exporter's whole life.
    ManyServers fixture(servers, std::chrono::milliseconds(10));
    std::vector<std::string> flags = {"--scrape.timeout=10s"};
    for (int port : fixture.ports)
        flags.push_back("--server=" + std::to_string(port) + "@127.0.0.1");
    ExporterProcess exporter;
    Figures f;
    if (!exporter.start(flags, dir)) {
        std::fprintf(stderr, "the exporter did not start: %s\n", exporter.child.log().c_str());
        // These figures still have all_up false and a peak of 0, so main counts the time and
        // memory goals as missed.
        return f;
    }
    httplib::Client client("127.0.0.1", exporter.port);
    // Longer than the 10 s scrape timeout given to the exporter, so that a slow scrape is timed
    // and not cut off by this client.
    client.set_read_timeout(30, 0);
    std::vector<double> times;
    f.all_up = true;
    // Read after the start, so the exporter's start-up is not counted in the CPU time per scrape.
    double cpu_before = cpu_seconds(exporter.child.program.pid);
    for (int i = 0; i < kRuns; ++i) {
        auto start = Clock::now();
        auto res = client.Get("/metrics");
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        // One bad scrape makes all_up false for good. Testing res first keeps a failed request
        // from being dereferenced. The second pattern does not name the metric, so other samples
        // with the value 1 can match too; hence "at least" and not "equal".
        f.all_up = f.all_up && res && count(res->body, "\nvora_up{") == size_t(servers) &&
                   count(res->body, "\"} 1\n") >= size_t(servers);
    }
    f.cpu_seconds = (cpu_seconds(exporter.child.program.pid) - cpu_before) / kRuns;
    std::sort(times.begin(), times.end());
    f.median_seconds = times[kRuns / 2];
    // The mark covers the life of the process, and each size starts its own exporter, so a smaller
    // run does not affect a larger one's figure.
    f.peak_megabytes = peak_megabytes(exporter.child.program.pid);
    return f;
}

const char* verdict(bool met) {
    return met ? "met" : "NOT MET";
}

} // namespace

int main() {
    std::string dir = make_temp_dir();
    std::vector<Figures> figures;
    for (int n : kSizes) {
        figures.push_back(measure(n, dir));
        const Figures& f = figures.back();
        std::printf("%5d servers: median scrape %.3f s of %d (exporter CPU %.3f s each), peak "
                    "%.1f MB, every server up: %s\n",
                    n, f.median_seconds, kRuns, f.cpu_seconds, f.peak_megabytes,
                    f.all_up ? "yes" : "NO");
    }
    std::filesystem::remove_all(dir);
    const Figures &small = figures[0], &mid = figures[1], &large = figures[2];
    std::printf("growth 10 -> 100 servers: %.1fx, 100 -> 1000: %.1fx, 10 -> 1000: %.1fx "
                "(linear: 10x, 10x, 100x)\n",
                mid.median_seconds / small.median_seconds,
                large.median_seconds / mid.median_seconds,
                large.median_seconds / small.median_seconds);
    // A quick scrape counts only if it reached every server.
    bool time_met = large.all_up && large.median_seconds < kGoalSeconds;
    bool memory_met = large.peak_megabytes > 0 && large.peak_megabytes < kGoalMegabytes;
    // For example, 0.020 s for 10 servers and 1.5 s for 1,000 is 75x, which meets the goal; 2.2 s
    // would be 110x and miss it.
    bool growth_met = large.median_seconds / small.median_seconds <= 100;
    std::printf("scrape of 1000 servers (goal < %.1f s): %.3f s: %s\n", kGoalSeconds,
                large.median_seconds, verdict(time_met));
    std::printf("exporter peak memory at 1000 servers (goal < %.0f MB): %.1f MB: %s\n",
                kGoalMegabytes, large.peak_megabytes, verdict(memory_met));
    std::printf("growth from 10 to 1000 servers (goal <= 100x, linear): %.1fx: %s\n",
                large.median_seconds / small.median_seconds, verdict(growth_met));
    return time_met && memory_met && growth_met ? 0 : 1;
}
