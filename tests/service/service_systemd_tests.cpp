// The service operations against a real systemd user instance, which scripts/with-user-systemd
// starts for this program in a private mount namespace.
#include "service/service_control.h"

#include "platform/last_error.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string service_exe = VORA_SERVICE_EXE;

// A fresh service name per test, unique across test processes.
std::string unique_name() {
    static int count = 0;
    return "VORA Test " + std::to_string(getpid()) + " " + std::to_string(++count);
}

struct RealSystemd : ::testing::Test {
    std::string name = unique_name();
    std::string unit = service_unit_name(name);
    fs::path scratch;

    void SetUp() override {
        // Only ever the private instance: never the machine's system manager.
        if (!getenv("VORA_IN_PRIVATE_MOUNTS"))
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        setenv("VORA_SERVICE_MANAGER", "user", 1);
        const char* home = getenv("HOME");
        ASSERT_TRUE(home);
        scratch = fs::path(home) / ("scratch-" + unit);
        fs::create_directories(scratch);
    }
    void TearDown() override {
        if (scratch.empty())
            return;
        ServiceStop(name);
        ServiceUninstall(name);
        fs::remove_all(drop_in_dir());
        fs::remove_all(scratch);
    }

    fs::path drop_in_dir() const {
        return fs::path(getenv("XDG_CONFIG_HOME")) / "systemd/user" / (unit + ".d");
    }
    // Extra settings for the unit, read when the install reloads the manager.
    void add_drop_in(const std::string& service_lines) {
        fs::create_directories(drop_in_dir());
        std::ofstream(drop_in_dir() / "test.conf") << "[Service]\n" << service_lines;
    }
    fs::path unit_file() const { return fs::path(service_unit_dir(true)) / unit; }

    // Waits, with a deadline, until the service is in the given state.
    bool reaches_state(int state) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ServiceQueryState(name) != state) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

TEST_F(RealSystemd, InstallsOnceAndRemoves) {
    EXPECT_EQ(ServiceExists(name), 0);
    EXPECT_EQ(ServiceInstallPath(name, service_exe), 1);
    EXPECT_TRUE(fs::is_regular_file(unit_file()));
    EXPECT_EQ(ServiceInstallPath(name, service_exe), 0);
    EXPECT_EQ(ServiceExists(name), 1);
    EXPECT_EQ(ServiceGetStartType(name), 1) << "installed for automatic start";
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe);
    EXPECT_EQ(ServiceUninstall(name), 1);
    EXPECT_EQ(ServiceExists(name), 0);
    EXPECT_FALSE(fs::exists(unit_file()));
}

TEST_F(RealSystemd, InstallsTheExecutableBesideTheProgram) {
    // The test program and the service's executable lie in one folder, as the manager and
    // RAVODU.EXE do.
    EXPECT_EQ(ServiceInstall(name, fs::path(service_exe).filename().string()), 1);
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe);
    EXPECT_EQ(ServiceStart(name), 1);
}

TEST_F(RealSystemd, StartsAndStops) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1);
    EXPECT_EQ(ServiceCanStart(name), 1);
    EXPECT_EQ(ServiceCanStop(name), 1);
    EXPECT_EQ(ServiceQueryState(name), 1);
    EXPECT_EQ(ServiceStart(name), 1);
    EXPECT_EQ(ServiceQueryState(name), 4);
    EXPECT_EQ(ServiceStart(name), 0);
    EXPECT_EQ(ServiceStop(name), 1);
    EXPECT_EQ(ServiceQueryState(name), 1);
    EXPECT_EQ(ServiceStop(name), 0);
}

TEST_F(RealSystemd, StartIsPendingUntilTheServiceIsReady) {
    add_drop_in("Environment=VORA_FAKE_READY_DELAY_MS=1500\n");
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1);
    auto start = std::async(std::launch::async, [this] { return ServiceStart(name); });
    EXPECT_TRUE(reaches_state(2));
    EXPECT_EQ(start.get(), 1);
    EXPECT_EQ(ServiceQueryState(name), 4);
}

TEST_F(RealSystemd, StartThatOutlastsItsTimeOutFails) {
    add_drop_in("Environment=VORA_FAKE_READY_DELAY_MS=60000\nTimeoutStartSec=1\n");
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1);
    EXPECT_EQ(ServiceStart(name), -6);
}

TEST_F(RealSystemd, ServiceThatExitsAtOnceDoesNotStart) {
    add_drop_in("Environment=VORA_FAKE_EXIT_AT_ONCE=1\n");
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1);
    EXPECT_EQ(ServiceStart(name), -6);
    EXPECT_EQ(ServiceQueryState(name), 1);
}

TEST_F(RealSystemd, BinaryPathIsReadAndRepointed) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1);
    // A path with what systemd would otherwise split or expand.
    fs::path odd_dir = scratch / "-dir with %n $HOME";
    fs::create_directories(odd_dir);
    fs::path odd = odd_dir / "fake service";
    fs::create_symlink(service_exe, odd);
    EXPECT_EQ(ServiceSetBinaryPath(name, odd.string()), 0);
    EXPECT_EQ(ServiceGetBinaryPath(name), odd.string());
    EXPECT_EQ(ServiceStart(name), 1) << "the re-pointed unit runs";
    EXPECT_EQ(ServiceStop(name), 1);
    EXPECT_EQ(ServiceSetBinaryPath(name, service_exe), 0);
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe);
}

TEST_F(RealSystemd, PathsThatWouldChangeTheUnitAreRefused) {
    EXPECT_EQ(ServiceInstallPath(name, service_exe + "\nExecStartPre=/bin/false"), -2);
    EXPECT_EQ(ServiceExists(name), 0);
    EXPECT_EQ(ServiceInstallPath(name, "relative/RAVODU.EXE"), -2);
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1);
    EXPECT_EQ(ServiceSetBinaryPath(name, service_exe + "\n[Unit]"), -3);
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe);
}

TEST_F(RealSystemd, StartTypesAreSetAndRead) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1);
    EXPECT_EQ(ServiceCanConfigure(name), 1);
    for (int mode : {0, -1, 1, -1, 0}) {
        EXPECT_EQ(ServiceSetStartType(name, mode), 0) << mode;
        EXPECT_EQ(ServiceGetStartType(name), mode);
    }
    EXPECT_EQ(ServiceSetStartType(name, 2), -4);
    EXPECT_EQ(ServiceGetStartType(name), 0);
}

TEST_F(RealSystemd, DisabledServiceRefusesToStart) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1);
    ASSERT_EQ(ServiceSetStartType(name, -1), 0);
    EXPECT_EQ(ServiceStart(name), -4);
    EXPECT_NE(platform_last_error_text().find("masked"), std::string::npos)
        << platform_last_error_text();
    EXPECT_EQ(ServiceUninstall(name), 1) << "a masked service can still be removed";
    EXPECT_EQ(ServiceExists(name), 0);
}

TEST_F(RealSystemd, RunningServiceIsNotUninstalled) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1);
    ASSERT_EQ(ServiceStart(name), 1);
    EXPECT_EQ(ServiceUninstall(name), -3);
    EXPECT_EQ(ServiceExists(name), 1);
    EXPECT_EQ(ServiceStop(name), 1);
    EXPECT_EQ(ServiceUninstall(name), 1);
    EXPECT_EQ(ServiceExists(name), 0);
}

TEST_F(RealSystemd, MissingServiceIsReportedAsSuch) {
    EXPECT_EQ(ServiceQueryState(name), -2);
    EXPECT_NE(platform_last_error_text().find(unit), std::string::npos)
        << platform_last_error_text();
    EXPECT_EQ(ServiceStart(name), -2);
    EXPECT_EQ(ServiceStop(name), -2);
    EXPECT_EQ(ServiceUninstall(name), -2);
    EXPECT_FALSE(ServiceGetBinaryPath(name));
    EXPECT_EQ(ServiceSetBinaryPath(name, service_exe), -2);
    EXPECT_EQ(ServiceSetStartType(name, 1), -2);
    EXPECT_EQ(ServiceGetStartType(name), -3);
    EXPECT_EQ(ServiceExists(name), 0);
    EXPECT_EQ(ServiceCanStart(name), 0);
    EXPECT_EQ(ServiceCanCreate(), 1);
}

TEST_F(RealSystemd, UnknownManagerSettingOpensNoManager) {
    setenv("VORA_SERVICE_MANAGER", "both", 1);
    EXPECT_EQ(ServiceQueryState(name), -1);
    EXPECT_EQ(ServiceInstallPath(name, service_exe), -1);
    setenv("VORA_SERVICE_MANAGER", "user", 1);
    EXPECT_EQ(ServiceExists(name), 0);
}

} // namespace
