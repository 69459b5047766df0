// The service operations against a real systemd user instance, which scripts/with-user-systemd
// starts for this program in a private mount namespace.
#include "service/service_control.h"

#include "file_text.h"
#include "loopback_port.h"
#include "loopback_server.h"
#include "platform/last_error.h"
#include "private_systemd.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The stand-in server as built, beside this test program.
const fs::path built_exe = VORA_SERVICE_EXE;

// Signal 0 delivers nothing and just tests whether the process can be signalled. systemd gives "0"
// as MainPID when there is no main process, and kill with 0 would address the caller's own process
// group and succeed, so that value is ruled out first.
bool process_alive(const std::string& pid) {
    return !pid.empty() && pid != "0" && kill(std::stoi(pid), 0) == 0;
}

// Gives each test a service name, a port and a copy of the server of its own. A test that needs
// extra settings adds them before it installs, because the install's reload is what makes the
// manager read them.
struct RealSystemd : ::testing::Test {
    std::string name = UniqueServiceName("VORA Test");
    // Members are initialised in the order they are declared, so name has to stay above unit.
    std::string unit = service_unit_name(name);
    fs::path scratch;
    std::string service_exe; // an installation of its own: RAVODU.EXE and its server_data
    int port = FreeLoopbackPort();

    void SetUp() override {
        // Only ever the private instance: never the machine's system manager.
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        // Set only after the check for the private instance. An empty scratch is how TearDown
        // knows that the test was skipped.
        scratch = ServiceScratchFolder("scratch-" + unit);
        fs::copy_file(built_exe, scratch / "install" / built_exe.filename());
        service_exe = (scratch / "install" / built_exe.filename()).string();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a test can start the server that reads it.
        std::ofstream(scratch / "install" / "server_data")
            << "HOST: localhost\nPORT: " << port << "\n";
    }
    float server_version() { return LoopbackServerVersion(port); }
    // Runs the service's executable with extra arguments.
    void add_arguments(const std::string& args) {
        // The empty ExecStart= clears the command from the unit file. Without it the second line
        // would add another command, which systemd refuses for a service that is not of type
        // oneshot.
        add_drop_in("ExecStart=\nExecStart=" + service_exe + " " + args + "\n");
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped the test. Returning here keeps the
        // stop and uninstall below away from a manager that is not the private one.
        if (scratch.empty())
            return;
        // The stop comes first because a running service is not uninstalled. The results are
        // ignored, since many tests have already removed the service or never installed it.
        ServiceStop(name);
        ServiceUninstall(name);
        fs::remove_all(drop_in_dir());
        fs::remove_all(scratch);
    }

    fs::path drop_in_dir() const {
        // Needs XDG_CONFIG_HOME to be set, as a path cannot be built from a null pointer.
        return fs::path(getenv("XDG_CONFIG_HOME")) / "systemd/user" / (unit + ".d");
    }
    // Extra settings for the unit, read when the install reloads the manager.
    void add_drop_in(const std::string& service_lines) {
        AddServiceDropIn(drop_in_dir(), service_lines);
    }
    fs::path unit_file() const { return fs::path(service_unit_dir(true)) / unit; }

    // Waits, with a deadline, until the service is in the given state.
    bool reaches_state(ServiceStateResult state) {
        // Asks for the state every 10 ms for up to 20 seconds and returns false when the time is
        // up, so a state that never comes fails the test and does not hang it.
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
    EXPECT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    EXPECT_TRUE(fs::is_regular_file(unit_file()));
    // The second install under the same name is told apart from a failure, and the checks that
    // follow still find the first one in place.
    EXPECT_EQ(ServiceInstallPath(name, service_exe), kServiceAlreadyInstalled);
    EXPECT_EQ(ServiceExists(name), 1);
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartAutomatic) << "installed for automatic start";
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe);
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstalled);
    EXPECT_EQ(ServiceExists(name), 0);
    EXPECT_FALSE(fs::exists(unit_file()));
}

// ServiceInstall is given a bare file name here, where ServiceInstallPath takes a full path. The
// path read back must be the full one.
TEST_F(RealSystemd, InstallsTheExecutableBesideTheProgram) {
    // The test program and the service's executable lie in one folder, as the manager and
    // RAVODU.EXE do.
    EXPECT_EQ(ServiceInstall(name, built_exe.filename().string()), kServiceInstalled);
    EXPECT_EQ(ServiceGetBinaryPath(name), built_exe.string());
}

TEST_F(RealSystemd, StartsAndStops) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    // Both answers are 1 while the service is stopped, so they do not depend on whether it is
    // running at the moment.
    EXPECT_EQ(ServiceCanStart(name), 1);
    EXPECT_EQ(ServiceCanStop(name), 1);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateStopped);
    EXPECT_EQ(ServiceStart(name), kServiceStarted);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
    // There is no wait between the start and this request: ServiceStart must not return before the
    // server can answer.
    EXPECT_GE(server_version(), 1.22f) << "running means answering";
    // Confined to its folder, it still reads server_data (its port) and writes its log there.
    EXPECT_NE(ReadFile(scratch / "install" / "ravodu.log").find(std::to_string(port)),
              std::string::npos);
    EXPECT_EQ(ServiceStart(name), kServiceAlreadyRunning);
    EXPECT_EQ(ServiceStop(name), kServiceStopped);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateStopped);
    EXPECT_EQ(ServiceStop(name), kServiceAlreadyStopped);
}

TEST_F(RealSystemd, StartIsPendingUntilTheServiceIsReady) {
    add_arguments("--start-delay 1.5");
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    // ServiceStart blocks until the service is ready, so it runs in a second thread while this one
    // watches for the pending state. The delay of 1.5 seconds leaves ample time for a poll every
    // 10 ms.
    auto start = std::async(std::launch::async, [this] { return ServiceStart(name); });
    EXPECT_TRUE(reaches_state(kServiceStateStartPending));
    // get waits for ServiceStart to return, so the state read next is the one after the start has
    // finished.
    EXPECT_EQ(start.get(), 1);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
}

TEST_F(RealSystemd, StartThatOutlastsItsTimeOutFails) {
    add_arguments("--start-delay 60");
    // The server would take 60 seconds and systemd allows it 1, so the time-out decides. The
    // result says that the service did not come to run, which differs from a refused request, the
    // answer for a disabled service.
    add_drop_in("TimeoutStartSec=1\n");
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    EXPECT_EQ(ServiceStart(name), kServiceStartNotRunning);
}

TEST_F(RealSystemd, ServiceThatExitsAtOnceDoesNotStart) {
    add_arguments("--fail-start");
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    EXPECT_EQ(ServiceStart(name), kServiceStartNotRunning);
    // A service that failed is reported as plainly stopped.
    EXPECT_EQ(ServiceQueryState(name), kServiceStateStopped);
}

TEST_F(RealSystemd, BinaryPathIsReadAndRepointed) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    // A path with what systemd would otherwise split or expand.
    fs::path odd_dir = scratch / "-dir with %n $HOME";
    // In a unit file, %n stands for the unit's name, $HOME for a variable, and a space ends an
    // argument. The path comes back unchanged and the service starts only if all of these are
    // escaped.
    fs::create_directories(odd_dir);
    fs::path odd = odd_dir / "license server";
    // The new path is a link to the same server, and the check below expects the link's own path
    // back and not that of its target.
    fs::create_symlink(service_exe, odd);
    // The re-pointed installation's license, which the server reads beside the link.
    fs::copy_file(fs::path(service_exe).parent_path() / "server_data", odd_dir / "server_data");
    EXPECT_EQ(ServiceSetBinaryPath(name, odd.string()), kServiceChanged);
    EXPECT_EQ(ServiceGetBinaryPath(name), odd.string());
    EXPECT_EQ(ServiceStart(name), kServiceStarted) << "the re-pointed unit runs";
    EXPECT_EQ(ServiceStop(name), kServiceStopped);
    EXPECT_EQ(ServiceSetBinaryPath(name, service_exe), kServiceChanged);
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe);
}

TEST_F(RealSystemd, PathsThatWouldChangeTheUnitAreRefused) {
    // Written as it stands, the line break would end the ExecStart line and turn the rest of the
    // path into a setting of its own. The whole install is refused, and no service is left.
    EXPECT_EQ(ServiceInstallPath(name, service_exe + "\nExecStartPre=/bin/false"),
              kServiceInstallFailed);
    EXPECT_EQ(ServiceExists(name), 0);
    EXPECT_EQ(ServiceInstallPath(name, "relative/RAVODU.EXE"), kServiceInstallFailed);
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    // A refused change must leave the old path in force, which the next line checks.
    EXPECT_EQ(ServiceSetBinaryPath(name, service_exe + "\n[Unit]"), kServiceChangeFailed);
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe);
}

TEST_F(RealSystemd, StartTypesAreSetAndRead) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    EXPECT_EQ(ServiceCanConfigure(name), 1);
    // The install starts at automatic, and the list then goes into and out of disabled from both
    // other types: on demand to disabled, to automatic, to disabled, to on demand.
    for (ServiceStartTypeResult mode :
         {kServiceStartOnDemand, kServiceStartDisabled, kServiceStartAutomatic,
          kServiceStartDisabled, kServiceStartOnDemand}) {
        EXPECT_EQ(ServiceSetStartType(name, mode), kServiceChanged) << mode;
        EXPECT_EQ(ServiceGetStartType(name), mode);
        EXPECT_EQ(ServiceGetBinaryPath(name), service_exe) << "start type " << mode;
    }
    // 2 is not a start type that can be set. It is refused, and the type stays at on demand, the
    // last one set by the loop.
    EXPECT_EQ(ServiceSetStartType(name, 2), kServiceChangeUnknownMode);
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartOnDemand);
}

TEST_F(RealSystemd, DisabledServiceRefusesToStart) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    ASSERT_EQ(ServiceSetStartType(name, kServiceStartDisabled), kServiceChanged);
    // The manager turns the request itself down, so the result is a failed request and not a
    // service that did not come to run.
    EXPECT_EQ(ServiceStart(name), kServiceStartRequestFailed);
    EXPECT_NE(platform_last_error_text().find("masked"), std::string::npos)
        << platform_last_error_text();
    EXPECT_EQ(ServiceGetBinaryPath(name), service_exe) << "a masked service keeps its path";
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstalled)
        << "a masked service can still be removed";
    EXPECT_EQ(ServiceExists(name), 0);
}

// Enabling fails half-way (a second target's .wants is no folder): the install is taken back
// whole, the link it had made included.
TEST_F(RealSystemd, FailedInstallLeavesNothingBehind) {
    const fs::path config = fs::path(getenv("XDG_CONFIG_HOME")) / "systemd/user";
    fs::create_directories(drop_in_dir());
    // WantedBy in a drop-in adds to the target named in the unit file, so enabling has two links
    // to make. The file is written directly because it needs an [Install] section.
    WriteFile(drop_in_dir() / "install.conf", "[Install]\nWantedBy=vora-blocked.target\n");
    // An empty file takes the place of the folder in which the second link would be made, so that
    // link cannot be created.
    WriteFile(config / "vora-blocked.target.wants", "");
    EXPECT_EQ(ServiceInstallPath(name, service_exe), kServiceInstallFailed);
    EXPECT_NE(platform_last_error_text().find("vora-blocked.target.wants"), std::string::npos)
        << platform_last_error_text();
    EXPECT_FALSE(fs::exists(unit_file()));
    // symlink_status is used because the unit file is already gone: a link left behind would
    // dangle, and a plain exists would miss it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(config / "default.target.wants" / unit)));
    EXPECT_EQ(ServiceExists(name), 0);
    // This file lies outside the folders that TearDown removes, so the test has to delete it.
    fs::remove(config / "vora-blocked.target.wants");
}

// An enabled unit of a user's manager starts at boot only while the user lingers.
TEST_F(RealSystemd, WithoutLingeringTheServiceIsNotAutomatic) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    EXPECT_TRUE(ServiceOutlivesLogout());
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartAutomatic);
    {
        // The guard's scope marks the time without lingering. The unit stays enabled throughout
        // the first two checks, so the change from automatic to on demand comes from lingering
        // alone.
        NoLingering no_lingering;
        if (!no_lingering.removed)
            GTEST_SKIP() << "the launcher keeps no record of lingering";
        EXPECT_FALSE(ServiceOutlivesLogout());
        EXPECT_EQ(ServiceGetStartType(name), kServiceStartOnDemand);
        EXPECT_EQ(ServiceSetStartType(name, kServiceStartDisabled), kServiceChanged);
        EXPECT_EQ(ServiceGetStartType(name), kServiceStartDisabled) << "disabled stays disabled";
        EXPECT_EQ(ServiceSetStartType(name, kServiceStartAutomatic), kServiceChanged);
    }
    // Read after the guard's scope has ended: the service is enabled again and the user lingers
    // again, so the type is automatic.
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartAutomatic);
}

TEST_F(RealSystemd, RunningServiceIsNotUninstalled) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled);
    ASSERT_EQ(ServiceStart(name), kServiceStarted);
    // The refusal must leave the service in place, and after a stop the same call succeeds.
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstallNotStopped);
    EXPECT_EQ(ServiceExists(name), 1);
    EXPECT_EQ(ServiceStop(name), kServiceStopped);
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstalled);
    EXPECT_EQ(ServiceExists(name), 0);
}

TEST_F(RealSystemd, MissingServiceIsReportedAsSuch) {
    EXPECT_EQ(ServiceQueryState(name), kServiceStateNoService);
    // The message is read right after the query that set it and must name the unit that was looked
    // for.
    EXPECT_NE(platform_last_error_text().find(unit), std::string::npos)
        << platform_last_error_text();
    EXPECT_EQ(ServiceStart(name), kServiceStartNoService);
    EXPECT_EQ(ServiceStop(name), kServiceStopNoService);
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstallNoService);
    // A missing service gives no path at all, which is told apart from a path by testing the
    // result as a condition.
    EXPECT_FALSE(ServiceGetBinaryPath(name));
    EXPECT_EQ(ServiceSetBinaryPath(name, service_exe), kServiceChangeNoService);
    EXPECT_EQ(ServiceSetStartType(name, kServiceStartAutomatic), kServiceChangeNoService);
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartTypeNoService);
    EXPECT_EQ(ServiceExists(name), 0);
    EXPECT_EQ(ServiceCanStart(name), 0);
    // Whether a service can be created does not depend on this one existing, so the answer is 1
    // even here.
    EXPECT_EQ(ServiceCanCreate(), 1);
}

TEST_F(RealSystemd, UnknownManagerSettingOpensNoManager) {
    // The operations read this variable when they are called, so a value that names no manager
    // makes them fail with a result of their own, different from that for a missing service.
    setenv("VORA_SERVICE_MANAGER", "both", 1);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateNoManager);
    EXPECT_EQ(ServiceInstallPath(name, service_exe), kServiceInstallNoManager);
    // Put back before the test ends, because TearDown stops and uninstalls through the same
    // setting. The check after it also shows that the refused install created nothing.
    setenv("VORA_SERVICE_MANAGER", "user", 1);
    EXPECT_EQ(ServiceExists(name), 0);
}

// Another private instance, with a unit of the same name, comes and goes while this one runs:
// the two share no cgroup, so its stopping kills nothing of ours (our bus daemon above all,
// whose end resets every connection to it).
TEST_F(RealSystemd, AnotherInstanceEndingLeavesThisOneAlone) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
    // The process ids and cgroups are noted before the other instance starts, to be compared once
    // it has gone.
    const std::string bus_pid = UnitProperty("dbus.service", "MainPID");
    const std::string service_pid = UnitProperty(unit, "MainPID");
    const std::string bus_group = UnitProperty("dbus.service", "ControlGroup");
    const std::string unit_group = UnitProperty(unit, "ControlGroup");
    ASSERT_TRUE(process_alive(bus_pid)) << bus_pid;
    ASSERT_TRUE(process_alive(service_pid)) << service_pid;

    // The other instance talks on its bus, runs a unit of our unit's name and tells the cgroups
    // of both.
    const fs::path script = scratch / "other-instance.sh";
    // The script prints its one line, "bus group|unit group", only if the other bus answers and
    // the unit starts there. An early exit leaves no bar in the output, which the check below
    // catches.
    std::ofstream(script)
        << "busctl --user get-property org.freedesktop.systemd1 /org/freedesktop/systemd1 "
           "org.freedesktop.systemd1.Manager Version >/dev/null || exit 1\n"
        << "systemd-run --user --quiet --unit='" << unit << "' /bin/sleep 600 || exit 1\n"
        << "echo \"$(systemctl --user show -p ControlGroup --value dbus.service)|"
        << "$(systemctl --user show -p ControlGroup --value '" << unit << "')\"\n";
    // The variable is taken out of the launcher's environment, so that the second instance does
    // not inherit the mark of this one.
    const std::string other = FirstOutputLine(
        "env -u VORA_IN_PRIVATE_MOUNTS '" VORA_WITH_USER_SYSTEMD "' sh '" + script.string() + "'");
    const size_t bar = other.find('|');
    ASSERT_NE(bar, std::string::npos) << "the other instance ran: " << other;
    const std::string other_bus_group = other.substr(0, bar);
    const std::string other_unit_group = other.substr(bar + 1);
    // An empty group would differ from ours and pass the two comparisons below without proving
    // anything, so both must be present.
    ASSERT_FALSE(other_bus_group.empty() || other_unit_group.empty()) << other;
    EXPECT_NE(other_bus_group, bus_group);
    EXPECT_NE(other_unit_group, unit_group);

    EXPECT_TRUE(process_alive(bus_pid));
    // An unchanged MainPID shows that the bus was not restarted in the meantime. A living process
    // alone would not, since its id could have passed to another one.
    EXPECT_EQ(UnitProperty("dbus.service", "MainPID"), bus_pid);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
    EXPECT_EQ(UnitProperty(unit, "MainPID"), service_pid);
}

} // namespace
