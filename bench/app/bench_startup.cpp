// Start-up of the license manager, from exec to its shown, filled window, against a minimal
// wxWidgets program that shows one frame, in turns in one run: the median time (goal: at most
// 1.3 times the reference) and the median peak resident memory (goal: at most 1.25 times). A
// third program in the same turns builds the manager's window directly in wxWidgets from its
// widget map, to show what that window costs by itself.
// The manager asks the stand-in RAVODU.EXE, serving the demo license data on loopback. Both
// programs end themselves once shown (VORA_EXIT_WHEN_SHOWN), and so does the third.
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
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Reads the child's output until "shown" or the deadline; false when it never came.
bool waitForShown(int fd) {
    std::string seen;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowDeadlineMs);
    while (seen.find("shown\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        seen.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// Starts program with extra environment entries and its output on *out; -1 when it failed.
pid_t spawnWithOutput(const std::string& program, const std::vector<std::string>& extraEnv,
                      int* out) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    *out = fds[0];
    return pid;
}

// One start of program with extra environment entries, until it is shown.
Run startOnce(const std::string& program, std::vector<std::string> extraEnv) {
    extraEnv.push_back("VORA_EXIT_WHEN_SHOWN=1");
    int out = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawnWithOutput(program, extraEnv, &out);
    if (pid < 0)
        return {};
    Run run;
    if (waitForShown(out))
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(out);
    if (run.seconds < 0)
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peakKb = usage.ru_maxrss;
    return run;
}

// The widget map of the manager once its first list shows the server's lines, for the replica;
// false when it did not come within the deadline.
bool writeManagerMap(const std::vector<std::string>& env, const std::string& path) {
    std::vector<std::string> withMap = env;
    withMap.push_back("VORA_WIDGET_MAP=" + path);
    int out = -1;
    const pid_t pid = spawnWithOutput(MANAGER_EXE, withMap, &out);
    if (pid < 0)
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowDeadlineMs);
    bool filled = false;
    while (!filled && std::chrono::steady_clock::now() < deadline) {
        poll(nullptr, 0, 50);
        const auto map = nlohmann::json::parse(readFile(path), nullptr, false);
        for (const auto& w : map.is_array() ? map : nlohmann::json::array())
            filled = filled || (w.value("name", "") == "vora_display_list" &&
                                !w.value("items", nlohmann::json::array()).empty());
    }
    kill(pid, SIGKILL);
    close(out);
    waitpid(pid, nullptr, 0);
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
