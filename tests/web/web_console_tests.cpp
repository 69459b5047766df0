// The web console in Debian's Chromium against a real Cockpit: cockpit-ws on a loopback port,
// two users who log in through Cockpit's login page (one in vora-license-admin, one not), the
// page installed as each user's own Cockpit package, and two stand-in servers that serve one
// product between them. browser.mjs drives the browser; each case is one user's walk.
#include "child_process.h"
#include "job_end_example.h"
#include "loopback_port.h"
#include "ravodu_process.h"
#include "run_program.h"
#include "temp_folder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct WebUser {
    std::string name;
    std::string password;
    bool admin;
};

const WebUser kAdmin{"vora-web-admin", "Admin-Pw-4711", true};
const WebUser kUser{"vora-web-user", "User-Pw-4711", false};
const char* kAdminGroup = "vora-license-admin";

int run(const std::vector<std::string>& argv) {
    std::string output;
    return RunProgram(argv, output);
}

// "dd-mon-yyyy", as a license names its expiry, `days` from today.
std::string license_date(int days) {
    static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    std::time_t t = std::time(nullptr) + days * 24 * 3600;
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::to_string(tm.tm_mday) + "-" + months[tm.tm_mon] + "-" +
           std::to_string(tm.tm_year + 1900);
}

// The jobs of each stand-in, running and waiting; the administrator ends kEndedJob.
const char* kEndedJob = "5120@ws-carol";
std::string server_jobs() {
    return "RUN: alice | ws-alice | 4312 | tessaly_cad | Mon Jan  5 09:07\n"
           "RUN: bob | ws-bob | 4420 | tessaly_mesh | Tue Jan  6 10:15\n"
           "RUN: carol | ws-carol | 5120 | tessaly_mesh | Wed Jan  7 08:30\n"
           "WAIT: dave | ws-dave | 6001 | tessaly_cad | Wed Jan  7 11:00\n"
           "WAIT: erin | ws-alice | 6002 | tessaly_mesh | Thu Jan  8 14:45\n";
}

// One stand-in's data: tessaly_cad expires in 10 days, tessaly_mesh (licenses/in use) later.
std::string server_data(const std::string& mesh) {
    return "HOST: localhost\nPORT: 31010\nVERSION: 1.22 VORA stand-in license server\n"
           "ADMIN: root vora-web-admin\nINFO: VORA stand-in license server\n"
           "SUMMARY: Product            Licenses  In use  Waiting\n"
           "SUMMARY: tessaly_cad               10       2        1\n"
           "SUMMARY: tessaly_mesh " +
           mesh +
           "        0\n"
           "VENDOR: tessaly | Northwind Engineering | tessaly.lic\n"
           "PRODUCT: tessaly | tessaly_cad | " +
           license_date(10) +
           " | Tessaly CAD modeller\n"
           "PRODUCT: tessaly | tessaly_mesh | " +
           license_date(400) +
           " | Tessaly mesh\n"
           "DETAIL: tessaly | tessaly_cad | Solids, drawings and assemblies\n"
           "DETAIL: tessaly | tessaly_cad | Floating licenses, 10 seats\n" +
           server_jobs();
}

bool accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

bool wait_accepting(int port, std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
        if (accepts(port))
            return true;
    return false;
}

class WebConsole : public ::testing::Test {
  protected:
    static inline fs::path root;
    static inline std::vector<std::unique_ptr<RavoduProcess>> servers;
    static inline std::unique_ptr<ChildProcess> cockpit;
    static inline int port = 0;
    static inline bool made_group = false;
    static inline std::string skip;

    static void SetUpTestSuite() {
        if (geteuid() != 0) {
            skip = "cockpit-session logs users in only when cockpit-ws runs as root";
            return;
        }
        for (const char* need : {COCKPIT_WS, CHROMIUM, NODE})
            if (access(need, X_OK) != 0)
                skip = std::string(need) + " is missing (scripts/install-deps web)";
        if (!skip.empty())
            return;
        root = MakeTempFolder("vora-web-");
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        // voralic where the test users may run it, wherever the build lies.
        fs::create_directories(root / "bin");
        fs::copy_file(VORALIC, root / "bin/voralic");
        // The request runs the RAVODU.EXE beside voralic.
        fs::copy_file(RAVODU, root / "bin/RAVODU.EXE");
        start_servers();
        made_group = run({"/usr/sbin/groupadd", "--system", kAdminGroup}) == 0;
        for (const WebUser& u : {kAdmin, kUser})
            make_user(u);
        start_cockpit();
    }

    static void TearDownTestSuite() {
        if (cockpit)
            cockpit->stop();
        cockpit.reset();
        servers.clear();
        if (!skip.empty())
            return;
        for (const WebUser& u : {kAdmin, kUser})
            run({"/usr/sbin/userdel", "-r", "-f", u.name});
        if (made_group)
            run({"/usr/sbin/groupdel", kAdminGroup});
        fs::remove_all(root);
    }

    static void start_servers() {
        for (const char* mesh : {"4       1", "6       3"}) {
            servers.push_back(std::make_unique<RavoduProcess>());
            ASSERT_TRUE(servers.back()->start(server_data(mesh), {}, job_end_example::kKeyHex));
        }
    }

    static std::string server_text(int i) {
        return std::to_string(servers[i]->port) + "@127.0.0.1";
    }

    // The user, its password, and the page as its own Cockpit package, told to run our voralic
    // and to find the two stand-ins as VORA_LICENSE_SERVER names them.
    static void make_user(const WebUser& u) {
        run({"/usr/sbin/userdel", "-r", "-f", u.name});
        ASSERT_EQ(run({"/usr/sbin/useradd", "-m", "-s", "/bin/bash", u.name}), 0);
        ASSERT_EQ(
            run({"/bin/sh", "-c", "echo \"$1:$2\" | /usr/sbin/chpasswd", "sh", u.name, u.password}),
            0);
        if (u.admin) {
            ASSERT_EQ(run({"/usr/sbin/usermod", "-aG", kAdminGroup, u.name}), 0);
        }
        fs::path page = fs::path("/home") / u.name / ".local/share/cockpit/vora-license";
        fs::create_directories(page);
        fs::copy(WEB_DIST, page,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::ofstream(page / "manifest.json")
            << R"({"version": 0, "tools": {"index": {"label": "VORA Licenses"}}, "config": {)"
            << R"("voralic": ")" << (root / "bin/voralic").string() << R"(", "environ": [)"
            << R"("VORA_LICENSE_SERVER=)" << server_text(0) << ":" << server_text(1) << R"(", )"
            << R"("VORA_JOB_END_KEY=)" << job_end_example::kKeyHex << R"("]}})";
        ASSERT_EQ(run({"/bin/chown", "-R", u.name + ":", "/home/" + u.name}), 0);
    }

    static void start_cockpit() {
        port = FreeLoopbackPort();
        cockpit = std::make_unique<ChildProcess>();
        ASSERT_TRUE(cockpit->start(
            {COCKPIT_WS, "--no-tls", "--address", "127.0.0.1", "--port", std::to_string(port)},
            root.string(), (root / "cockpit-ws.log").string()));
        ASSERT_TRUE(wait_accepting(port, 30s)) << cockpit->log();
    }

    void SetUp() override {
        if (!skip.empty())
            GTEST_SKIP() << skip;
    }

    // browser.mjs's walk for one user: exit 0 when every check held.
    void walk(const WebUser& u) {
        std::vector<std::string> argv = {
            NODE, BROWSER_SCRIPT, "--modules", WEB_MODULES, "--chromium", CHROMIUM, "--url",
            "http://127.0.0.1:" + std::to_string(port), "--user", u.name, "--password", u.password,
            "--shots", SHOTS_DIR, "--scenario", u.admin ? "admin" : "user", "--expect",
            "servers=" + server_text(0) + "," + server_text(1), "--expect", "product=tessaly_mesh",
            "--expect", "sums=10/4/0", "--expect", "expiring=tessaly_cad", "--expect",
            "refusal=You are not a member of vora-license-admin",
            // No system manager in a container without systemd: the page's failure shows.
            "--expect", "start_message=SERVICE", "--expect", "audit=AUDIT",
            // No installed service: the license and its backups show the page's LICENSE FILE.
            "--expect", "license_failure=LICENSE FILE", "--expect",
            "request_missing=Company, Email and Telephone are Required Fields",
            // The server view: the first stand-in's jobs (by PID) and the one the
            // administrator ends.
            "--expect", "server=" + server_text(0), "--expect", "jobs=4312,4420,6001,6002",
            "--expect", std::string("end=") + kEndedJob, "--expect", "detail=Floating licenses"};
        std::string output;
        EXPECT_EQ(RunProgram(argv, output), 0) << output << "\ncockpit-ws:\n" << cockpit->log();
    }
};

// The administrator sees both servers up, tessaly_mesh summed over them, tessaly_cad marked
// as expiring; may start the service and sees the service page's message; may import a license
// and sees voralic's LICENSE FILE (no installed service here), one over 16 MB refused in the
// page; generates a request by keyboard and downloads it; every view passes axe-core and the
// views' tabs are reached by keyboard.
TEST_F(WebConsole, AdministratorSeesSummedProductsAndTheServiceMessage) {
    walk(kAdmin);
}

// The user outside vora-license-admin without administrative access sees the same overview,
// the service's actions and the license import disabled with the reason, and may still
// generate and download a request (it changes nothing of the service).
TEST_F(WebConsole, OtherUserSeesEverythingAndChangesNothing) {
    walk(kUser);
}

} // namespace
