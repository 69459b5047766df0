// Start-up of the license manager, from exec to its shown, filled window, against a minimal
// wxWidgets program that shows one frame, in turns in one run: the median time (goal: at most
// 1.3 times the reference) and the median peak resident memory (goal: at most 1.25 times). A
// third program in the same turns builds the manager's window directly in wxWidgets from its
// widget map, to show what that window costs by itself.
// The manager asks the stand-in RAVODU.EXE, serving the demo license data on loopback. Both
// programs end themselves once shown (VORA_EXIT_WHEN_SHOWN), and so does the third.
#include "platform/run_program.h"
#include "ravodu_process.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 9;
constexpr double kTimeGoal = 1.3, kMemoryGoal = 1.25;
constexpr int kShowDeadlineMs = 60000;

struct Run {
    double seconds = -1;
    long peakKb = 0;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The programs' standard output, in the private home of env's HOME.
std::string outputPath(const std::vector<std::string>& env) {
    for (const std::string& e : env)
        if (e.starts_with("HOME="))
            return e.substr(5) + "/start.out";
    return "start.out";
}

// Starts program with extra environment entries, its output into outputPath(env).
bool startProgram(const std::string& program, const std::vector<std::string>& env,
                  ProgramChild* child) {
    ProgramRun run;
    run.argv = {program};
    run.env = env;
    run.out = ProgramSink::File;
    run.out_path = outputPath(env);
    run.err = ProgramSink::Inherit;
    ProgramResult started;
    return platform_start_program(run, child, &started);
}

// Watches the child's output until "shown" or the deadline; false when it never came.
bool waitForShown(const std::string& path, const ProgramChild& child) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowDeadlineMs);
    for (;;) {
        const bool running = platform_program_running(child);
        if (readFile(path).find("shown\n") != std::string::npos)
            return true;
        if (!running || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// One start of program with extra environment entries, until it is shown.
Run startOnce(const std::string& program, std::vector<std::string> extraEnv) {
    extraEnv.push_back("VORA_EXIT_WHEN_SHOWN=1");
    const auto start = std::chrono::steady_clock::now();
    ProgramChild child;
    if (!startProgram(program, extraEnv, &child))
        return {};
    Run run;
    if (waitForShown(outputPath(extraEnv), child))
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ProgramResult ended;
    if (run.seconds < 0)
        platform_end_program(&child, &ended);
    else
        platform_wait_program(&child, std::chrono::milliseconds(kShowDeadlineMs), &ended);
    if (!ended.ended)
        platform_end_program(&child, &ended);
    run.peakKb = ended.peak_rss_kb;
    return run;
}

// The widget map of the manager once its first list shows the server's lines, for the replica;
// false when it did not come within the deadline.
bool writeManagerMap(const std::vector<std::string>& env, const std::string& path) {
    std::vector<std::string> withMap = env;
    withMap.push_back("VORA_WIDGET_MAP=" + path);
    ProgramChild child;
    if (!startProgram(MANAGER_EXE, withMap, &child))
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowDeadlineMs);
    bool filled = false;
    while (!filled && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto map = nlohmann::json::parse(readFile(path), nullptr, false);
        for (const auto& w : map.is_array() ? map : nlohmann::json::array())
            filled = filled || (w.value("name", "") == "vora_display_list" &&
                                !w.value("items", nlohmann::json::array()).empty());
    }
    ProgramResult ended;
    platform_end_program(&child, &ended);
    return filled;
}

template <typename Get> double medianOf(std::vector<Run> runs, Get get) {
    std::sort(runs.begin(), runs.end(),
              [&](const Run& a, const Run& b) { return get(a) < get(b); });
    return get(runs[runs.size() / 2]);
}

void printRuns(const char* name, const std::vector<Run>& runs) {
    std::printf("    %-22s", name);
    for (const Run& r : runs)
        std::printf(" %6.3f s %6ld kB;", r.seconds, r.peakKb);
    std::printf("\n");
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        std::fprintf(stderr, "bench_startup: no display (run it under xvfb-run -a)\n");
        return 2;
    }
    RavoduProcess server;
    if (!server.start(readFile(DEMO_SERVER_DATA))) {
        std::fprintf(stderr, "bench_startup: RAVODU.EXE did not start\n");
        return 1;
    }
    // A private home and no directive file: only the stand-in is asked.
    const std::string home = make_temp_dir();
    const std::vector<std::string> env = {
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_CACHE_HOME=" + home + "/.cache",
        "XDG_DATA_HOME=" + home + "/.local/share",
        "VORA_FILE=" + home + "/no_VORA_FILE",
        "VORA_SECURITY_DIR=" + home,
        "VORA_LICENSE_SERVER=" + std::to_string(server.port) + "@localhost",
    };
    const std::string map = home + "/manager-map.json";
    const auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "bench_startup: %s\n", why.c_str());
        server.stop();
        fs::remove_all(home);
        return 1;
    };
    if (!writeManagerMap(env, map))
        return fail("the manager did not show its server's lines");
    std::vector<std::string> replicaEnv = env;
    replicaEnv.push_back("VORA_REPLICA_MAP=" + map);
    std::vector<Run> ours, reference, replica;
    startOnce(MANAGER_EXE, env); // warms the file cache for all three alike
    startOnce(REFERENCE_EXE, env);
    startOnce(REPLICA_EXE, replicaEnv);
    for (int i = 0; i < kRuns; ++i) {
        reference.push_back(startOnce(REFERENCE_EXE, env));
        ours.push_back(startOnce(MANAGER_EXE, env));
        replica.push_back(startOnce(REPLICA_EXE, replicaEnv));
        if (ours.back().seconds < 0 || reference.back().seconds < 0 || replica.back().seconds < 0)
            return fail("a program ended or did not show its window within " +
                        std::to_string(kShowDeadlineMs / 1000) + " s");
    }
    server.stop();
    fs::remove_all(home);
    printRuns("license manager:", ours);
    printRuns("one wx frame:", reference);
    printRuns("its window, bare wx:", replica);
    const auto time = [](const Run& r) { return r.seconds; };
    const auto memory = [](const Run& r) { return static_cast<double>(r.peakKb); };
    const double t = medianOf(ours, time), tr = medianOf(reference, time);
    const double m = medianOf(ours, memory), mr = medianOf(reference, memory);
    const double tw = medianOf(replica, time), mw = medianOf(replica, memory);
    std::printf("    medians of %d: %.3f s against %.3f s; %.0f kB against %.0f kB peak resident;"
                " the window in bare wx %.3f s, %.0f kB\n",
                kRuns, t, tr, m, mr, tw, mw);
    std::printf("start-up time to the shown window, manager/one frame: %.2f (goal <= %.2f): %s\n",
                t / tr, kTimeGoal, t / tr <= kTimeGoal ? "met" : "NOT MET");
    std::printf("start-up peak resident memory, manager/one frame: %.2f (goal <= %.2f): %s\n",
                m / mr, kMemoryGoal, m / mr <= kMemoryGoal ? "met" : "NOT MET");
    std::printf("start-up of the same window in bare wxWidgets/one frame: %.2f in time, %.2f in "
                "memory (the floor under the two goals above; the manager takes %.2f and %.2f "
                "times it)\n",
                tw / tr, mw / mr, t / tw, m / mw);
    return 0;
}
