// The service page built alone in a notebook tab, its buttons pressed, against the real systemd
// user instance that scripts/with-user-systemd starts for this program.
#include "admin/service/service_status.h"
#include "admin/texts/message_texts.h"
#include "app/app_state.h"
#include "app/service/service_page.h"
#include "platform/last_error.h"
#include "platform/self_path.h"
#include "service/service_control.h"
#include "service/systemd_unit.h"
#include "tests/support/gui/gui_harness.h"

#include "file_text.h"
#include "loopback_port.h"
#include "page_gui_util.h"
#include "private_systemd.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const fs::path kBuiltServer = VORA_SERVICE_EXE;

std::string program_dir() {
    return SplitInstalledPath(platform_executable_path()).directory;
}

struct ServicePageGui : ::testing::Test {
    std::string unit = service_unit_name(kLicenseServiceName);
    fs::path scratch;
    fs::path install_dir; // an installation of the test's own, so nothing lands beside the program
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    std::unique_ptr<PageUnderTest> page;

    void SetUp() override {
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        RestoreLauncherDataHome();
        scratch = fs::path(qzTestHome()) / "service-page";
        install_dir = scratch / "install";
        fs::create_directories(install_dir);
        std::ofstream(install_dir / "server_data")
            << "HOST: localhost\nPORT: " << FreeLoopbackPort() << "\n";
        TheAppState().serviceJustStarted = false;
        page = std::make_unique<PageUnderTest>("vora_service_tab", "RAVODU Service for Windows",
                                               BuildServicePage);
    }
    void TearDown() override {
        page.reset();
        if (scratch.empty())
            return;
        ServiceStop(kLicenseServiceName);
        ServiceUninstall(kLicenseServiceName);
        fs::remove_all(drop_in_dir());
        setenv("PATH", saved_path.c_str(), 1);
        fs::remove_all(scratch);
        qzClearTestBoxes();
    }

    std::string service_exe() const { return (install_dir / "RAVODU.EXE").string(); }
    void install_server() {
        fs::copy_file(kBuiltServer, service_exe(), fs::copy_options::overwrite_existing);
        ASSERT_EQ(ServiceInstallPath(kLicenseServiceName, service_exe()), kServiceInstalled)
            << platform_last_error_text();
    }
    void install_script(const std::string& body) {
        std::ofstream(service_exe()) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(service_exe(), fs::perms::owner_all);
        ASSERT_EQ(ServiceInstallPath(kLicenseServiceName, service_exe()), kServiceInstalled)
            << platform_last_error_text();
    }
    fs::path drop_in_dir() const {
        const char* data = std::getenv("XDG_DATA_HOME");
        return fs::path(data ? data : "") / "systemd/user" / (unit + ".d");
    }
    void add_drop_in(const std::string& lines) { AddServiceDropIn(drop_in_dir(), lines); }
    Lines status() { return ListLines("service_display_list"); }
    static std::string missing_service_text() {
        ServiceQueryState(kLicenseServiceName);
        return FormatSystemError(kThreadLastError, 1024);
    }
    // The one box the press showed.
    ShownBox press(const char* button) {
        Press(button);
        std::vector<ShownBox> shown = TakeBoxes();
        EXPECT_EQ(shown.size(), 1u) << button;
        return shown.empty() ? ShownBox{} : shown.back();
    }
};

TEST_F(ServicePageGui, LaysOutItsRowsInOrderWithTheirTexts) {
    EXPECT_EQ(TabRecords("vora_service_tab"), (Lines{"18 service_table",
                                                     "3 service_display_refresh",
                                                     "8 service_display_list",
                                                     "23 ",
                                                     "2 service_status",
                                                     "18 service_actions",
                                                     "3 service_add",
                                                     "2 svcadd",
                                                     "3 service_remove",
                                                     "2 svcrmv",
                                                     "3 service_stop",
                                                     "2 svcstp",
                                                     "3 service_start",
                                                     "2 svcstrt",
                                                     "19 ",
                                                     "23 ",
                                                     "2 service_utils",
                                                     "18 service_utils",
                                                     "3 service_scm",
                                                     "3 service_log",
                                                     "3 license_log",
                                                     "19 ",
                                                     "19 "}));
    ExpectRecordTexts({
        {"service_display_refresh", "VORA License Manager Service Status", "Refresh"},
        {"service_status", "", "VORA License Manager Service Controls"},
        {"service_add", "", "Install"},
        {"svcadd", "", "Registers RAVODU.EXE with the Windows Service Control Manager"},
        {"service_remove", "", "Uninstall"},
        {"svcrmv", "", "Removes service definition from Windows Service Control Manager"},
        {"service_stop", "", "Stop"},
        {"svcstp", "", "Stops the service using Windows Service Control Manager"},
        {"service_start", "", "Start"},
        {"svcstrt", "", "Starts the service using Windows Service Control Manager"},
        {"service_utils", "", "Windows License Utilities"},
        {"service_scm", "", "Open Windows SCM"},
        {"service_log", "", "Open Windows Event Log"},
        {"license_log", "", "Open RAVODU Log"},
    });
    const SimpleWidget* list = Record("service_display_list");
    EXPECT_EQ(TheAppState().serviceDisplay, list);
    EXPECT_EQ(list->columns, 70);
    EXPECT_EQ(list->rows, 10);
    EXPECT_TRUE(list->items.empty() || ListLines("service_display_list").empty());
    // The utility buttons share one row of their table.
    EXPECT_EQ(Record("service_scm")->y0, Record("license_log")->y0);
    EXPECT_LT(Record("service_scm")->x0, Record("service_log")->x0);
}

TEST_F(ServicePageGui, NotInstalled) {
    const std::string missing = missing_service_text();
    EXPECT_NE(missing.find(unit), std::string::npos) << missing;
    Press("service_display_refresh");
    EXPECT_EQ(status(), (Lines{"SERVICE STATUS", "    NOT FOUND--" + missing}));
    for (const char* button : {"service_start", "service_stop"}) {
        EXPECT_EQ(press(button),
                  (ShownBox{"SERVICE FAILURE",
                            {"Failed to Open Service - Probably Not Installed.", missing}}))
            << button;
    }
    EXPECT_FALSE(TheAppState().serviceJustStarted);
    EXPECT_EQ(press("license_log"), (ShownBox{"OPEN RAVODU LOG", {"Service not installed."}}));
}

TEST_F(ServicePageGui, InstallTwiceThenUninstall) {
    EXPECT_EQ(press("service_add"), (ShownBox{"SUCCESS", {"Service Successfully Installed."}}));
    // The program's own directory holds RAVODU.EXE; the status shows it at once.
    const Lines installed{"SERVICE STATUS",       "    STOPPED",        "INSTALLED IN",
                          "    " + program_dir(), "SERVICE EXECUTABLE", "    RAVODU.EXE"};
    EXPECT_EQ(status(), installed);
    EXPECT_EQ(press("service_add"), (ShownBox{"SERVICE FAILURE", {"Service Already Installed."}}));
    EXPECT_EQ(status(), installed);
    EXPECT_EQ(press("service_remove"),
              (ShownBox{"SUCCESS", {"Service Successfully Uninstalled."}}));
    EXPECT_EQ(status(), (Lines{"SERVICE STATUS", "    NOT FOUND--" + missing_service_text()}));
}

TEST_F(ServicePageGui, StartUninstallWhileRunningAndStop) {
    install_server();
    Press("service_display_refresh");
    EXPECT_EQ(status(),
              (Lines{"SERVICE STATUS", "    STOPPED", "INSTALLED IN", "    " + install_dir.string(),
                     "SERVICE EXECUTABLE", "    RAVODU.EXE"}));

    EXPECT_EQ(press("service_start"), (ShownBox{"SUCCESS", {"Service Successfully Started."}}));
    EXPECT_TRUE(TheAppState().serviceJustStarted);
    EXPECT_EQ(status().at(1), "    RUNNING");
    EXPECT_FALSE(wxIsBusy()) << "the busy cursor ends with the wait";

    EXPECT_EQ(press("service_remove"),
              (ShownBox{"SERVICE FAILURE", {"Service Must be STOPPED First."}}));
    EXPECT_EQ(ServiceExists(kLicenseServiceName), 1);
    EXPECT_EQ(status().at(1), "    RUNNING");

    TheAppState().serviceJustStarted = false;
    EXPECT_EQ(press("service_start"), (ShownBox{"SUCCESS", {"Service Already Running."}}));
    EXPECT_FALSE(TheAppState().serviceJustStarted);

    EXPECT_EQ(press("service_stop"), (ShownBox{"SUCCESS", {"Service Has Been Stopped."}}));
    EXPECT_EQ(status().at(1), "    STOPPED");
    EXPECT_EQ(press("service_stop"), (ShownBox{"SUCCESS", {"Service Already Stopped."}}));
    EXPECT_FALSE(wxIsBusy());
}

// A start that never reports ready: the report shows what the log gained, 20 lines at most.
TEST_F(ServicePageGui, StartTimeOutShowsTheNewLogLines) {
    std::string lines30;
    Lines first20;
    for (int i = 1; i <= 30; ++i) {
        lines30 += "started line " + std::to_string(i) + "\\r\\n";
        if (i <= 20)
            first20.push_back("started line " + std::to_string(i));
    }
    struct Case {
        std::string script;
        Lines log_lines;
    } cases[] = {
        {"printf '" + lines30 + "' >> ravodu.log\nexec sleep 600", first20},
        {"exec sleep 600", {}},
    };
    // Long enough for the script to write its lines on a loaded machine.
    add_drop_in("TimeoutStartSec=8\n");
    for (const Case& c : cases) {
        std::ofstream(install_dir / "ravodu.log") << "old line 1\nold line 2\n";
        install_script(c.script);
        Lines expected{"Timed Out Trying to Start Service"};
        expected.insert(expected.end(), c.log_lines.begin(), c.log_lines.end());
        EXPECT_EQ(press("service_start"), (ShownBox{"SERVICE FAILURE", expected}));
        EXPECT_FALSE(TheAppState().serviceJustStarted);
        EXPECT_EQ(status().size(), 6u) << "refreshed after the time-out";
        ServiceStop(kLicenseServiceName);
        ASSERT_EQ(ServiceUninstall(kLicenseServiceName), kServiceUninstalled);
    }
}

TEST_F(ServicePageGui, OpenLogWithoutALog) {
    install_server();
    EXPECT_EQ(press("license_log"),
              (ShownBox{"OPEN VORALN LOG",
                        {"Cannot open ravodu.log", (install_dir / "ravodu.log").string(),
                         "No such file or directory"}}));
}

// The consoles run the administrator's settings; without them and without a terminal the
// launch fails with 2, worded as ShellExecute's.
TEST_F(ServicePageGui, ConsoleButtons) {
    struct Case {
        const char* button;
        const char* document;
        const char* setting;
        const char* text;
    } cases[] = {
        {"service_scm", "services.msc", "VORA_SERVICE_CONSOLE", "Open Windows SCM"},
        {"service_log", "eventvwr.msc", "VORA_EVENT_VIEWER", "Open Windows Event Log"},
    };
    for (const Case& c : cases) {
        fs::path out = scratch / (std::string(c.document) + ".txt");
        setenv(c.setting, ("echo shown > '" + out.string() + "'").c_str(), 1);
        Press(c.button);
        EXPECT_TRUE(TakeBoxes().empty()) << c.button;
        EXPECT_TRUE(qzWaitFor([&] { return ReadFile(out) == "shown\n"; }, 20000)) << c.button;

        unsetenv(c.setting);
        fs::create_directories(scratch / "empty-bin");
        setenv("PATH", (scratch / "empty-bin").c_str(), 1);
        EXPECT_EQ(press(c.button),
                  (ShownBox{std::string("OPEN FAILED FOR ") + c.document,
                            {std::string(c.text) + ": ShellExecute failed for " + c.document,
                             "Cannot find specified file."}}));
        setenv("PATH", saved_path.c_str(), 1);
    }
}

} // namespace
