// The web console's speed in Debian's Chromium against a real cockpit-ws on loopback, set up as
// the browser test sets it up (as root: cockpit-session logs users in only then): the overview
// of 100 servers, all served by one process here (the 20 that discovery offers at most, the
// rest added in the page), and the jobs view of a stand-in with 10,000 jobs. web_timings.mjs
// drives the browser and prints the figures.
#include "../exporter/many_servers.h"
#include "child_process.h"
#include "loopback_port.h"
#include "ravodu_process.h"
#include "raw_peers.h"
#include "run_program.h"
#include "temp_folder.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* kUser = "vora-bench-web";
const char* kPassword = "Bench-Pw-4711";
constexpr int kServers = 100;
// The first 20 servers go into the user's environment; the other 80 are handed to the browser
// script to add.
constexpr int kOffered = 20; // discovery's most
constexpr int kJobs = 10000;

// Gives only the exit status; the program's output is dropped.
int run(const std::vector<std::string>& argv) {
    std::string output;
    return RunProgram(argv, output);
}

std::string server_text(int port) {
    return std::to_string(port) + "@127.0.0.1";
}

std::string jobs_data() {
    std::ostringstream data;
    data << "HOST: localhost\nPORT: 31010\nVERSION: 1.22 VORA stand-in license server\n"
         << "SUMMARY: Product            Licenses  In use  Waiting\n"
         << "SUMMARY: tessaly_cad            10000   10000        0\n";
    // The process numbers 1000 to 10999 make each job distinct, although users repeat after 100
    // and hosts after 37.
    for (int i = 0; i < kJobs; ++i)
        data << "RUN: user" << i % 100 << " | host-" << i % 37 << " | " << 1000 + i
             << " | tessaly_cad | Mon Jan  5 09:07\n";
    return data.str();
}

// A started process need not be listening yet, so this tries to connect every 50 ms and gives up
// with false after the limit.
bool wait_accepting(int port, std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
        if (int fd = raw_connect(port); fd >= 0) {
            close(fd);
            return true;
        }
    return false;
}

// The user with its password and the page as its own Cockpit package, running our voralic
// with the offered servers in VORA_LICENSE_SERVER.
bool make_user(const fs::path& voralic, const std::string& offered) {
    // Removes a user left by an earlier run, because useradd fails on an existing name. The status
    // is ignored, as there is usually no such user.
    run({"/usr/sbin/userdel", "-r", "-f", kUser});
    // The name and password reach the shell as $1 and $2, after "sh" as $0, and so are not parsed
    // as part of the script.
    if (run({"/usr/sbin/useradd", "-m", "-s", "/bin/bash", kUser}) != 0 ||
        run({"/bin/sh", "-c", "echo \"$1:$2\" | /usr/sbin/chpasswd", "sh", kUser, kPassword}) != 0)
        return false;
    // Cockpit looks for a user's own packages in this folder under the home directory.
    fs::path page = fs::path("/home") / kUser / ".local/share/cockpit/vora-license";
    fs::create_directories(page);
    fs::copy(WEB_DIST, page, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Written after the copy, so that it replaces a manifest that came with the page. The path and
    // the server list go into the JSON unescaped and must not contain quotes or backslashes.
    std::ofstream(page / "manifest.json")
        << R"({"version": 0, "tools": {"index": {"label": "VORA Licenses"}}, "config": {)"
        << R"("voralic": ")" << voralic.string() << R"(", "environ": [)"
        << R"("VORA_LICENSE_SERVER=)" << offered << R"("]}})";
    // Comes last because everything above was created by root. The colon with no group after it
    // selects the user's login group.
    return run({"/bin/chown", "-R", std::string(kUser) + ":", std::string("/home/") + kUser}) == 0;
}

std::string joined(const std::vector<int>& ports, size_t from, size_t to, char sep) {
    std::string out;
    for (size_t i = from; i < to; ++i)
        out += (out.empty() ? "" : std::string(1, sep)) + server_text(ports[i]);
    return out;
}

int measure(const fs::path& root) {
    ManyServers many(kServers, 0ms);
    RavoduProcess big;
    // ManyServers stops early when it cannot open a socket; the count is checked here because
    // joined indexes ports up to kServers.
    if (many.ports.size() != kServers || !big.start(jobs_data())) {
        std::fprintf(stderr, "the servers did not start\n");
        return 1;
    }
    fs::create_directories(root / "bin");
    // The copy lies in the temporary folder, which main opens to other users, so the new user can
    // run it wherever the build tree is.
    fs::copy_file(VORALIC, root / "bin/voralic");
    if (!make_user(root / "bin/voralic", joined(many.ports, 0, kOffered, ':'))) {
        std::fprintf(stderr, "could not make the user %s\n", kUser);
        return 1;
    }
    const int port = FreeLoopbackPort();
    ChildProcess cockpit;
    if (!cockpit.start(
            {COCKPIT_WS, "--no-tls", "--address", "127.0.0.1", "--port", std::to_string(port)},
            root.string(), (root / "cockpit-ws.log").string()) ||
        !wait_accepting(port, 30s)) {
        std::fprintf(stderr, "cockpit-ws did not start: %s\n", cockpit.log().c_str());
        return 1;
    }
    std::string output;
    // The offered servers were joined with colons for the environment variable; the added ones,
    // indexes 20 to 99, are joined with commas for the script.
    int status = RunProgram({NODE,
                             TIMINGS_SCRIPT,
                             "--modules",
                             WEB_MODULES,
                             "--chromium",
                             CHROMIUM,
                             "--url",
                             "http://127.0.0.1:" + std::to_string(port),
                             "--user",
                             kUser,
                             "--password",
                             kPassword,
                             "--servers",
                             std::to_string(kServers),
                             "--added",
                             joined(many.ports, kOffered, kServers, ','),
                             "--jobs-server",
                             server_text(big.port),
                             "--jobs",
                             std::to_string(kJobs)},
                            output);
    // Printed before the status is judged, so the output is also seen when the script fails.
    std::fputs(output.c_str(), stdout);
    return status == 0 ? 0 : 1;
}

} // namespace

int main() {
    if (geteuid() != 0) {
        std::puts("bench_web_console: skipped, cockpit-session logs users in only when "
                  "cockpit-ws runs as root");
        // A skipped run returns 0 and so does not count as a failure.
        return 0;
    }
    for (const char* need : {COCKPIT_WS, CHROMIUM, NODE})
        if (access(need, X_OK) != 0) {
            std::printf(
                "bench_web_console: skipped, %s is missing (scripts/install-deps web web-bench)\n",
                need);
            return 0;
        }
    fs::path root = MakeTempFolder("vora-bench-web-");
    // The user that logs in has to pass through this folder to reach bin/voralic. Only the owner
    // may write to it.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    int status = measure(root);
    // Runs whether or not measure succeeded, and after it has returned, when its servers and the
    // cockpit-ws object have been destroyed.
    run({"/usr/sbin/userdel", "-r", "-f", kUser});
    fs::remove_all(root);
    return status;
}
