// The web console in Debian's Chromium against a real Cockpit on a booted Debian system:
// scripts/with-system-systemd --with cockpit boots one (systemd, journald, logind, polkit),
// in_system.sh installs the two packages there and serves them with cockpit-ws on a loopback
// port of the network the container shares with this machine, where the browser runs. Two of
// the container's users log in through Cockpit's login page (PAM through cockpit-session, a
// logind session, their own bridge): vora-admin, a license administrator whom polkit lets
// start and stop the license service through the system manager and who may read the journal,
// and vora-denied, who is neither. Two stand-in servers, here, serve one product between them.
// browser.mjs drives the browser; each case is one user's walk.
#include "child_process.h"
#include "file_text.h"
#include "job_end_example.h"
#include "loopback_port.h"
#include "ravodu_process.h"
#include "run_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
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

const WebUser kAdmin{"vora-admin", "Admin-Pw-4711", true};
const WebUser kUser{"vora-denied", "User-Pw-4711", false};

// The first boot builds the tree with Cockpit (debootstrap and apt, minutes); a cached one
// boots in seconds.
constexpr auto kReadyLimit = 720s;
// How long the booted side waits for the walks before it gives up by itself.
constexpr int kSystemLimitSeconds = 600;
constexpr auto kHaltLimit = 90s;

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

// The license the administrator imports for the installed service: the same port, and a
// product of its own that the overview then lists.
const char* kImportedProduct = "kestrel_flow";
std::string imported_license(int service_port) {
    return "HOST: localhost\nPORT: " + std::to_string(service_port) +
           "\nVERSION: 1.22 VORA license server\n"
           "SUMMARY: Product            Licenses  In use  Waiting\n"
           "SUMMARY: " +
           std::string(kImportedProduct) + "              5       0        0\n";
}

// One stand-in's data: tessaly_cad expires in 10 days, tessaly_mesh (licenses/in use) later.
std::string server_data(const std::string& mesh) {
    return "HOST: localhost\nPORT: 31010\nVERSION: 1.22 VORA stand-in license server\n"
           "ADMIN: root vora-admin\nINFO: VORA stand-in license server\n"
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

class WebConsole : public ::testing::Test {
  protected:
    static inline std::vector<std::unique_ptr<RavoduProcess>> servers;
    static inline std::unique_ptr<ChildProcess> booted;
    static inline fs::path run_dir;
    static inline int port = 0;
    static inline std::string admin_uid;
    static inline std::string skip;
    static inline std::string failure;

    static void SetUpTestSuite() {
        if (geteuid() != 0) {
            skip = "cockpit-session logs users in and systemd-nspawn boots the system only as root";
            return;
        }
        for (const char* need : {CHROMIUM, NODE})
            if (access(need, X_OK) != 0)
                skip = std::string(need) + " is missing (scripts/install-deps web)";
        if (!skip.empty())
            return;
        start_servers();
        if (failure.empty())
            boot_system();
    }

    static void TearDownTestSuite() {
        if (booted) {
            WriteFile(run_dir / "stop", "");
            for (auto end = std::chrono::steady_clock::now() + kHaltLimit;
                 booted->running() && std::chrono::steady_clock::now() < end;)
                std::this_thread::sleep_for(100ms);
            booted->stop();
        }
        booted.reset();
        servers.clear();
    }

    static void start_servers() {
        for (const char* mesh : {"4       1", "6       3"}) {
            servers.push_back(std::make_unique<RavoduProcess>());
            if (!servers.back()->start(server_data(mesh), {}, job_end_example::kKeyHex))
                failure = "a stand-in server did not start";
        }
    }

    static std::string server_text(int i) {
        return std::to_string(servers[i]->port) + "@127.0.0.1";
    }

    // The booted system with the packages and Cockpit, until its side says it is ready. Its
    // log and journal stay in BUILD/web-console-run for a failure's reading.
    static void boot_system() {
        run_dir = fs::path(BUILD_DIR) / "web-console-run";
        fs::remove_all(run_dir);
        fs::create_directories(run_dir);
        fs::remove_all(SHOTS_DIR); // an earlier run's, a failure's among them

        port = FreeLoopbackPort();
        int service_port = FreeLoopbackPort();
        while (service_port == port)
            service_port = FreeLoopbackPort();
        booted = std::make_unique<ChildProcess>();
        const std::string servers_list = server_text(0) + ":" + server_text(1);
        WriteFile(run_dir / "imported_server_data", imported_license(service_port));
        if (!booted->start({WITH_SYSTEM_SYSTEMD, "--with", "cockpit", BUILD_DIR, IN_SYSTEM_SCRIPT,
                            run_dir.string(), std::to_string(port), std::to_string(service_port),
                            servers_list, kAdmin.password, kUser.password, job_end_example::kKeyHex,
                            std::to_string(kSystemLimitSeconds)},
                           BUILD_DIR, (run_dir / "system.log").string())) {
            failure = "scripts/with-system-systemd cannot be started";
            return;
        }
        wait_ready();
    }

    static void wait_ready() {
        const fs::path ready = run_dir / "ready";
        for (auto end = std::chrono::steady_clock::now() + kReadyLimit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(200ms)) {
            if (fs::exists(ready)) {
                std::string text = ReadFile(ready);
                admin_uid = text.substr(text.find('=') + 1);
                admin_uid.erase(admin_uid.find_last_not_of('\n') + 1);
                return;
            }
            if (!platform_program_running(booted->program)) {
                ProgramResult ended;
                platform_wait_program(&booted->program, 0ms, &ended);
                // 77: with-system-systemd cannot boot one here (it says why).
                std::string& outcome = ShellStatus(ended) == 77 ? skip : failure;
                outcome = "the booted system:\n" + booted->log();
                booted.reset();
                return;
            }
        }
        failure = "the booted system was not ready in time:\n" + booted->log();
    }

    void SetUp() override {
        if (!skip.empty())
            GTEST_SKIP() << skip;
        if (!failure.empty())
            FAIL() << failure;
    }

    // What the booted side logged and the end of its journal.
    static std::string system_side() {
        std::string journal = ReadFile(run_dir / "journal.txt");
        if (journal.size() > 12000)
            journal = "...\n" + journal.substr(journal.size() - 12000);
        return "the booted system:\n" + booted->log() + "\nthe end of its journal (all of it in " +
               (run_dir / "journal.txt").string() + "):\n" + journal;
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
            // The system manager starts and stops the service (polkit for the administrator).
            "--expect", "start_message=Service Successfully Started.", "--expect",
            "stop_message=Service Has Been Stopped.", "--expect", "running=RUNNING", "--expect",
            "stopped=STOPPED", "--expect", "log_start=started on", "--expect",
            "uninstall_message=Service Successfully Uninstalled.", "--expect",
            "install_message=Service Successfully Installed.", "--expect",
            "uninstall_refusal=Service Must be STOPPED First.",
            // Each change a record in the journal, by the administrator, from the web; the
            // other user reads only its own journal, which holds none.
            "--expect", "audit_user=" + kAdmin.name + " (" + admin_uid + ")", "--expect",
            "audit_records=service-start,service-stop,service-uninstall,service-install,end-job,"
            "license-import,request",
            "--expect", "audit=Only your own records",
            // The installed service's license replaced through the page, a backup kept; after a
            // restart the service serves the new license's product.
            "--expect", "license_import=1", "--expect",
            "license_file=" + (run_dir / "imported_server_data").string(), "--expect",
            "license_backup=server_data.1", "--expect",
            std::string("license_product=") + kImportedProduct, "--expect",
            "request_missing=Company, Email and Telephone are Required Fields",
            // The server view: the first stand-in's jobs (by PID) and the one the
            // administrator ends.
            "--expect", "server=" + server_text(0), "--expect", "jobs=4312,4420,6001,6002",
            "--expect", std::string("end=") + kEndedJob, "--expect", "detail=Floating licenses"};
        std::string output;
        EXPECT_EQ(RunProgram(argv, output), 0) << output << "\n" << system_side();
    }
};

// The administrator sees both servers up, tessaly_mesh summed over them, tessaly_cad marked
// as expiring; ends a stand-in's job from the server view; starts and stops the license service
// through the system manager, uninstalls and installs it again, and sees its state and log follow;
// imports a license for it, a backup kept, and after a restart the overview lists the new license's
// product; generates a request and downloads it; finds each change as its own record in the audit
// view; every view passes axe-core and is used by keyboard.
TEST_F(WebConsole, AdministratorDoesEveryActionAndSeesItsRecords) {
    walk(kAdmin);
}

// The user outside vora-license-admin without administrative access sees the same overview and
// jobs, End job, the service's actions and the license import disabled with the reason, may
// still generate and download a request (it changes nothing), and reads voralic's note that only
// its own records, of which it has none, are readable for it.
TEST_F(WebConsole, OtherUserSeesEverythingAndChangesNothing) {
    walk(kUser);
}

} // namespace
