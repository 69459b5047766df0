// The service page's work against a real systemd user instance, which scripts/with-user-systemd
// starts for this program in a private mount namespace.
#include "admin/service/service_control_work.h"
#include "admin/service/service_status.h"
#include "admin/service/service_utility_work.h"
#include "admin/texts/message_texts.h"
#include "file_text.h"
#include "loopback_port.h"
#include "platform/last_error.h"
#include "platform/self_path.h"
#include "platform/temp_dir.h"
#include "private_systemd.h"
#include "service/service_control.h"
#include "service/systemd_unit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The path of the built server is fixed when the test is compiled; install_server copies it from
// there.
const fs::path built_exe = VORA_SERVICE_EXE;

using Lines = std::vector<std::string>;

// Gives each test a service name, a scratch folder and an installation of its own, so that no test
// meets the service of another. The dialogs record messages and busy changes in vectors instead of
// showing them, and the tests read them back. Tests need a private systemd user instance and are
// skipped without one.
struct ServicePage : ::testing::Test {
    std::string name = UniqueServiceName("VORA Page Test");
    // Derived from name, so it must be declared after it: members are initialised in the order of
    // their declaration.
    std::string unit = service_unit_name(name);
    fs::path scratch;
    fs::path install_dir; // an installation of its own: RAVODU.EXE and its server_data
    std::string service_exe;
    std::vector<PageMessage> shown;
    std::vector<bool> busy;
    PageDialogs dialogs;

    // The skip returns before scratch is set, and TearDown, which gtest still runs, relies on
    // that.
    void SetUp() override {
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        scratch = ServiceScratchFolder("scratch-" + unit);
        install_dir = scratch / "install";
        service_exe = (install_dir / "RAVODU.EXE").string();
        // A free port for each installation keeps a started server from colliding with one that is
        // already listening.
        std::ofstream(install_dir / "server_data")
            << "HOST: localhost\nPORT: " << FreeLoopbackPort() << "\n";
        dialogs.message = [this](const PageMessage& m) { shown.push_back(m); };
        dialogs.busy = [this](bool on) { busy.push_back(on); };
    }
    void TearDown() override {
        // An empty path means SetUp skipped the test: there is nothing to undo, and the service
        // manager must not be touched.
        if (scratch.empty())
            return;
        // Stopping comes first, and the folder goes last because the service's program lies in it.
        // Results are ignored, since many tests end with the service already stopped or removed.
        ServiceStop(name);
        ServiceUninstall(name);
        fs::remove_all(drop_in_dir());
        fs::remove_all(scratch);
    }

    void install_server() {
        fs::copy_file(built_exe, service_exe);
        ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
            << platform_last_error_text();
    }
    // A service of the test's own: a shell script in the server's place.
    void install_script(const std::string& body) {
        // The stream is a temporary and closes at the end of the statement. That matters because
        // Linux refuses to execute a file still open for writing, and the permissions must be set
        // before the service can start.
        std::ofstream(service_exe) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(service_exe, fs::perms::owner_all);
        ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
            << platform_last_error_text();
    }
    fs::path drop_in_dir() const {
        // systemd reads extra settings for a user unit from the folder named after it with ".d"
        // added. XDG_CONFIG_HOME must be set, as a path cannot be built from a null pointer.
        return fs::path(getenv("XDG_CONFIG_HOME")) / "systemd/user" / (unit + ".d");
    }
    // Read when the install reloads the manager.
    void add_drop_in(const std::string& service_lines) {
        AddServiceDropIn(drop_in_dir(), service_lines);
    }

    // The one message an action showed.
    PageMessage only_message() {
        EXPECT_EQ(shown.size(), 1u);
        // With nothing shown, an empty message is returned, so the caller's comparisons fail
        // instead of back() being called on an empty vector. Clearing afterwards lets the next
        // action be counted from zero.
        PageMessage m = shown.empty() ? PageMessage{} : shown.back();
        shown.clear();
        return m;
    }
    // Presses one button and returns its message; an action that shows none, or more than one,
    // fails the test in only_message. The outcome is handed out only to callers that pass a
    // pointer.
    PageMessage control(const std::string& button, ServiceControlOutcome* outcome = nullptr) {
        ServiceControlOutcome o = RunServiceControl(button, dialogs, name);
        if (outcome)
            *outcome = o;
        return only_message();
    }
};

TEST_F(ServicePage, NotInstalled) {
    Lines lines = ServiceStatusLines(name);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "SERVICE STATUS");
    // Called for the error it leaves behind: the page's text ends in the system's own message, so
    // the expected one is fetched the same way. It must be formatted before another call replaces
    // the last error.
    ServiceQueryState(name);
    std::string missing = FormatSystemError(kThreadLastError, 1024);
    EXPECT_NE(missing.find(unit), std::string::npos) << missing;
    EXPECT_EQ(lines[1], "    NOT FOUND--" + missing);

    for (const char* button : {"Start", "Stop"}) {
        // Both flags start as true, so the checks below show that the action really cleared them.
        ServiceControlOutcome outcome{true, true, {}};
        PageMessage m = control(button, &outcome);
        EXPECT_EQ(m.title, "SERVICE FAILURE") << button;
        EXPECT_EQ(m.lines, (Lines{"Failed to Open Service - Probably Not Installed.", missing}));
        EXPECT_FALSE(outcome.refresh_status) << button;
        EXPECT_FALSE(outcome.just_started) << button;
    }
    EXPECT_TRUE(busy.empty()) << "nothing to wait for";

    RunServiceUtility("Open RAVODU Log", dialogs, name);
    PageMessage m = only_message();
    EXPECT_EQ(m.title, "OPEN RAVODU LOG");
    EXPECT_EQ(m.lines, Lines{"Service not installed."});
}

TEST_F(ServicePage, InstalledAndStopped) {
    install_server();
    EXPECT_EQ(ServiceStatusLines(name),
              (Lines{"SERVICE STATUS", "    STOPPED", "INSTALLED IN", "    " + install_dir.string(),
                     "SERVICE EXECUTABLE", "    RAVODU.EXE"}));
}

TEST_F(ServicePage, InstallTwice) {
    ServiceControlOutcome outcome;
    PageMessage first = control("Install", &outcome);
    EXPECT_EQ(first.title, "SUCCESS");
    EXPECT_EQ(first.lines, Lines{"Service Successfully Installed."});
    EXPECT_TRUE(outcome.refresh_status);
    PageMessage second = control("Install", &outcome);
    EXPECT_EQ(second.title, "SERVICE FAILURE");
    EXPECT_EQ(second.lines, Lines{"Service Already Installed."});
    // The refused install asks for a refresh as well, since the status on the page may be out of
    // date.
    EXPECT_TRUE(outcome.refresh_status);
    // The program's own directory holds RAVODU.EXE.
    EXPECT_EQ(ServiceGetBinaryPath(name),
              SplitInstalledPath(platform_executable_path()).directory + "/RAVODU.EXE");
}

// In a user's manager that does not linger the service ends at logout: Install says so, and the
// start type is not automatic.
TEST_F(ServicePage, InstallWithoutLingeringSaysTheServiceStopsAtLogout) {
    NoLingering no_lingering;
    // Without a lingering record to remove, the situation cannot be produced, so the test is
    // skipped rather than failed.
    if (!no_lingering.removed)
        GTEST_SKIP() << "the launcher keeps no record of lingering";
    PageMessage m = control("Install");
    EXPECT_EQ(m.title, "SUCCESS");
    EXPECT_EQ(m.lines, (Lines{"Service Successfully Installed.",
                              "The service stops when you log out: your user's service manager "
                              "does not linger (loginctl enable-linger turns that on)."}));
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << "busy while polkit may ask";
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartOnDemand) << "not started at boot";
}

TEST_F(ServicePage, StartStopAndUninstall) {
    install_server();
    ServiceControlOutcome outcome;
    PageMessage m = control("Start", &outcome);
    EXPECT_EQ(m.title, "SUCCESS");
    EXPECT_EQ(m.lines, Lines{"Service Successfully Started."});
    EXPECT_TRUE(outcome.just_started);
    EXPECT_TRUE(outcome.refresh_status);
    // The recorded pair also shows that busy is switched off again after the wait.
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << "busy while the start waits";

    // A second start is answered at once, and just_started stays false, since this press did not
    // start the service.
    EXPECT_EQ(control("Start", &outcome).lines, Lines{"Service Already Running."});
    EXPECT_FALSE(outcome.just_started);

    m = control("Uninstall", &outcome);
    EXPECT_EQ(m.title, "SERVICE FAILURE");
    EXPECT_EQ(m.lines, Lines{"Service Must be STOPPED First."});
    EXPECT_TRUE(outcome.refresh_status);
    EXPECT_EQ(ServiceExists(name), 1) << "a running service stays";
    EXPECT_EQ(ServiceStatusLines(name)[1], "    RUNNING");

    // The earlier start already recorded a pair, so the list is emptied to count the stop alone.
    busy.clear();
    m = control("Stop", &outcome);
    EXPECT_EQ(m.title, "SUCCESS");
    EXPECT_EQ(m.lines, Lines{"Service Has Been Stopped."});
    EXPECT_TRUE(outcome.refresh_status);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(control("Stop").lines, Lines{"Service Already Stopped."});

    m = control("Uninstall");
    EXPECT_EQ(m.title, "SUCCESS");
    EXPECT_EQ(m.lines, Lines{"Service Successfully Uninstalled."});
    EXPECT_EQ(ServiceExists(name), 0);
}

TEST_F(ServicePage, OtherButtonsDoNothing) {
    // Button names are compared exactly: "install" in lower case must not install anything, which
    // the last check of the test confirms.
    for (const char* button : {"install", "Restart", ""}) {
        ServiceControlOutcome outcome = RunServiceControl(button, dialogs, name);
        EXPECT_FALSE(outcome.refresh_status) << button;
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ServiceExists(name), 0);
}

// A start that never reports ready: the report shows what the log gained, 20 lines at most.
TEST_F(ServicePage, StartTimeOutReportsTheNewLogLines) {
    std::string lines30;
    Lines first20;
    for (int i = 1; i <= 30; ++i) {
        // The doubled backslashes leave \r\n for the shell's printf to turn into real line ends.
        // The expected lines have neither character, so the report must strip both.
        lines30 += "new line " + std::to_string(i) + "\\r\\n";
        if (i <= 20)
            first20.push_back("new line " + std::to_string(i));
    }
    struct Case {
        std::string script;
        Lines expected_log_lines;
    } cases[] = {
        // One write, so the lines are all there long before the time-out.
        {"printf '" + lines30 + "' >> ravodu.log\nexec sleep 600", first20},
        {"exec sleep 600", {}},
    };
    // Cuts the wait to 3 s. It has to be written before the first install, and it stays in force
    // for both rounds.
    add_drop_in("TimeoutStartSec=3\n");
    for (const Case& c : cases) {
        // Opening the file truncates it, so each round starts with the same two old lines and the
        // first round's output is gone.
        std::ofstream(install_dir / "ravodu.log") << "old line 1\nold line 2\n";
        install_script(c.script);
        ServiceControlOutcome outcome;
        PageMessage m = control("Start", &outcome);
        EXPECT_EQ(m.title, "SERVICE FAILURE");
        // The message is one heading followed by the new lines: 21 lines in the first case, the
        // heading alone in the second.
        Lines expected{"Timed Out Trying to Start Service"};
        expected.insert(expected.end(), c.expected_log_lines.begin(), c.expected_log_lines.end());
        EXPECT_EQ(m.lines, expected);
        EXPECT_TRUE(outcome.refresh_status);
        EXPECT_FALSE(outcome.just_started);
        // The next round installs under the same name, so the service must be gone by then, and it
        // has to be stopped before it can be removed.
        ServiceStop(name);
        ASSERT_EQ(ServiceUninstall(name), kServiceUninstalled);
    }
}

TEST_F(ServicePage, OpenLogWithoutALog) {
    install_server();
    RunServiceUtility("Open RAVODU Log", dialogs, name);
    PageMessage m = only_message();
    EXPECT_EQ(m.title, "OPEN VORALN LOG");
    // The service was never started, so no log exists; the message gives the full path and the
    // system's reason.
    EXPECT_EQ(m.lines, (Lines{"Cannot open ravodu.log", (install_dir / "ravodu.log").string(),
                              "No such file or directory"}));
}

// The viewer gets a fresh copy in the user's private temporary directory.
TEST_F(ServicePage, OpenLogOpensAPrivateCopy) {
    install_server();
    fs::path bin = scratch / "bin";
    fs::create_directories(bin);
    fs::path opened = scratch / "opened.txt";
    // Stands in for the desktop's opener: it appends its argument to a file, so each launch leaves
    // one line there.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    std::string saved_path = getenv("PATH");
    // The folder goes in front of the old PATH, so this xdg-open is found before an installed one,
    // while the script can still find other programs.
    setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);

    fs::path copy = fs::path(platform_temp_dir()) / "ravodu_log.txt";
    // The long log comes first on purpose: if the second copy did not truncate the file, the tail
    // of the 3000 characters would remain after "short".
    std::string logs[] = {"first log\r\nwith two lines\n" + std::string(3000, 'x'), "short\n"};
    int launches = 0;
    for (const std::string& log : logs) {
        std::ofstream(install_dir / "ravodu.log", std::ios::binary) << log;
        RunServiceUtility("Open RAVODU Log", dialogs, name);
        EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0].lines[0]);
        EXPECT_EQ(ReadFile(copy), log) << "copied unchanged, and overwritten";
        ++launches;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string expected;
        // The opener's file grows with each launch, so after the second round it must hold the
        // path twice.
        for (int i = 0; i < launches; ++i)
            expected += copy.string() + "\n";
        // The viewer runs as a process of its own and may write after the call has returned, so
        // the file is polled for up to 20 s. The check after the loop reports a time-out as a
        // failure.
        while (ReadFile(opened) != expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ReadFile(opened), expected);
    }
    setenv("PATH", saved_path.c_str(), 1);
    // Masks the folder's mode with the bits for group and others and expects none left: 0700
    // passes, 0750 would not.
    EXPECT_EQ(fs::status(copy.parent_path()).permissions() &
                  (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

} // namespace
