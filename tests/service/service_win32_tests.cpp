// The service operations against the Windows service manager (Wine's, under
// scripts/test-windows), with RAVODU.EXE as a real Windows service.
#include "service/service_control.h"

#include "file_text.h"
#include "loopback_port.h"
#include "loopback_server.h"
#include "platform/self_path.h"
#include "platform/temp_dir.h"
#include "service/service_algorithms.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test gets a service name and a folder carrying the process id, so that two runs at once do
// not meet. SetUp prepares files only and registers nothing: a test that needs the service
// installs it first, and MissingServiceIsReportedAsSuch relies on it being absent.
struct WindowsService : ::testing::Test {
    std::string name = "VORA License Manager test " + std::to_string(GetCurrentProcessId());
    fs::path root;
    std::string service_exe; // under a folder with a blank, as "C:\Program Files\..." is
    int port = 0;

    void SetUp() override {
        // Wine reuses process ids: a run that crashed may have left a service of this name.
        ServiceStop(name);
        // The stop comes first because a running service refuses to be uninstalled. Both results
        // are ignored, as normally there is no such service.
        ServiceUninstall(name);
        root = fs::path(platform_temp_dir()) /
               ("vora-service-" + std::to_string(GetCurrentProcessId()));
        // copy_file throws when its target exists, so a leftover folder would fail the set-up.
        fs::remove_all(root);
        fs::path dir = root / "Program Files" / "VORA";
        fs::create_directories(dir);
        fs::copy_file(service_binary_path_for("RAVODU.EXE"), dir / "RAVODU.EXE");
        // A port of its own keeps the test server away from a server already listening on the demo
        // data's 31010.
        port = FreeLoopbackPort();
        std::ifstream demo(RAVODU_DEMO_DATA);
        std::stringstream data;
        data << demo.rdbuf();
        std::string text = data.str();
        // 11 is the length of "PORT: 31010". If the demo data lacks that text, find gives npos and
        // replace throws, so the set-up fails instead of running on the wrong port.
        text.replace(text.find("PORT: 31010"), 11, "PORT: " + std::to_string(port));
        WriteFile(dir / "server_data", text);
        service_exe = (dir / "RAVODU.EXE").string();
    }
    void TearDown() override {
        // This also runs after a failed assertion. The server must end before the folder goes,
        // since Windows does not delete the file of a running program.
        ServiceStop(name);
        ServiceUninstall(name);
        // With an error code remove_all does not throw, so a file still held open does not fail
        // the test.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The tests read a negative result as nobody answering on the port.
    float server_version() { return LoopbackServerVersion(port); }

    // The command line as the manager keeps it, without our unquoting.
    std::string registered_command() {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG);
        std::string command;
        DWORD needed = 0;
        // With no buffer this call fails on purpose and stores the bytes needed. The second call
        // fills the buffer, which holds the strings as well as the structure, so the path is
        // copied out before the buffer goes. If that call fails, the command stays empty and the
        // comparison in the test fails.
        QueryServiceConfigA(service, nullptr, 0, &needed);
        std::vector<char> buffer(needed);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
        if (QueryServiceConfigA(service, config, static_cast<DWORD>(buffer.size()), &needed))
            command = config->lpBinaryPathName;
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return command;
    }
};

TEST_F(WindowsService, InstallsOnceQuotedAndRemoves) {
    EXPECT_EQ(ServiceExists(name), 0);
    EXPECT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    EXPECT_EQ(ServiceInstallPath(name, service_exe), kServiceAlreadyInstalled);
    EXPECT_EQ(ServiceExists(name), 1);
    // The blank in the path must not let the manager run "...\Program.exe".
    EXPECT_EQ(registered_command(), '"' + service_exe + '"');
    // Reading the path back drops the quotes that registered_command shows.
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe);
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartAutomatic);
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstalled);
    EXPECT_EQ(ServiceExists(name), 0);
}

// The steps depend on their order: each expected code follows from the state the call before it
// left.
TEST_F(WindowsService, StartsAnsweringAndStops) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    EXPECT_EQ(ServiceCanStart(name), 1);
    EXPECT_EQ(ServiceCanStop(name), 1);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateStopped);
    EXPECT_EQ(ServiceStart(name), kServiceStarted);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
    // The server is asked right after ServiceStart with no retry here, so a start that returned
    // before the port was open would fail.
    EXPECT_GE(server_version(), 1.22f) << "running means answering";
    EXPECT_EQ(ServiceStart(name), kServiceAlreadyRunning);
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstallNotStopped)
        << "a running service stays installed";
    EXPECT_EQ(ServiceStop(name), kServiceStopped);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateStopped);
    EXPECT_EQ(ServiceStop(name), kServiceAlreadyStopped);
    EXPECT_LT(server_version(), 0) << "stopped means no longer listening";
    // The service works in its own folder, as under systemd.
    std::string log = ReadFile(fs::path(service_exe).parent_path() / "ravodu.log");
    // The log is read after the stop, so both the start and the stop line must be in it.
    EXPECT_NE(log.find("started on 127.0.0.1:" + std::to_string(port)), std::string::npos) << log;
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
}

TEST_F(WindowsService, ServiceThatExitsAtOnceDoesNotStart) {
    // The data file names no port to listen on: the server ends before it is running.
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    fs::remove(fs::path(service_exe).parent_path() / "server_data");
    // Any negative code will do. What matters is that the state has settled at stopped and is not
    // left pending.
    EXPECT_LT(ServiceStart(name), 0);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateStopped);
}

TEST_F(WindowsService, BinaryPathIsRepointed) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    fs::path other = fs::path(service_exe).parent_path() / "OTHER DIR" / "RAVODU.EXE";
    // This folder is never created: repointing does not need the program to exist. The blank in
    // its name tests the quoting again.
    EXPECT_EQ(ServiceSetBinaryPath(name, other.string()), kServiceChanged);
    EXPECT_EQ(registered_command(), '"' + other.string() + '"');
    EXPECT_EQ(ServiceGetBinaryPath(name), other.string());
    EXPECT_EQ(ServiceSetBinaryPath(name, service_exe), kServiceChanged);
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe);
}

TEST_F(WindowsService, StartTypesAreSetAndRead) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    // Installing sets automatic, so with automatic last in the list each step is a real change of
    // the stored type.
    for (ServiceStartTypeResult mode :
         {kServiceStartOnDemand, kServiceStartDisabled, kServiceStartAutomatic}) {
        EXPECT_EQ(ServiceSetStartType(name, mode), kServiceChanged) << mode;
        EXPECT_EQ(ServiceGetStartType(name), mode);
    }
    // 7 is none of the start types, and the call must say so with a code of its own.
    EXPECT_EQ(ServiceSetStartType(name, 7), kServiceChangeUnknownMode);
    EXPECT_EQ(ServiceSetStartType(name, kServiceStartDisabled), kServiceChanged);
    EXPECT_EQ(ServiceStart(name), kServiceStartRequestFailed)
        << "a disabled service refuses to start";
}

// Nothing is installed here. Each operation has its own code for a missing service, while the path
// comes back empty and ServiceCanStart gives 0.
TEST_F(WindowsService, MissingServiceIsReportedAsSuch) {
    EXPECT_EQ(ServiceQueryState(name), kServiceStateNoService);
    EXPECT_EQ(ServiceStart(name), kServiceStartNoService);
    EXPECT_EQ(ServiceStop(name), kServiceStopNoService);
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstallNoService);
    EXPECT_EQ(ServiceSetBinaryPath(name, service_exe), kServiceChangeNoService);
    EXPECT_EQ(ServiceSetStartType(name, kServiceStartAutomatic), kServiceChangeNoService);
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartTypeNoService);
    EXPECT_FALSE(ServiceGetBinaryPath(name));
    EXPECT_EQ(ServiceCanStart(name), 0);
}

} // namespace
