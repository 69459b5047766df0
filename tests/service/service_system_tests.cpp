// The service operations against a booted system manager, in the container that
// scripts/with-system-systemd boots: as root, and as administrators who are not root, whom
// polkit's rules there allow (vora-admin) or refuse (vora-denied). The license server runs as
// its own user under the sandboxed unit and answers.
#include "service/service_control.h"

#include "client/connection.h"
#include "client/requests.h"
#include "file_text.h"
#include "loopback_port.h"
#include "platform/last_error.h"
#include "private_systemd.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path built_exe = VORA_SERVICE_EXE;

// Set for the part of a test that runs as an administrator in a session of its own.
const char* const kRole = "VORA_TEST_ROLE";
const char* const kService = "VORA_TEST_SERVICE";
const char* const kPort = "VORA_TEST_PORT";

std::string role() {
    const char* r = getenv(kRole);
    return r ? r : "";
}

bool answers(int port) {
    ServerEntry entry;
    entry.member_count = 1;
    entry.members[0].host = "127.0.0.1";
    entry.members[0].port = port;
    char text[64];
    Connection* conn = open_server(&entry, 0, 5.0, 5.0, nullptr);
    return conn && query_server_version(conn, text, sizeof text) >= 1.22f;
}

uid_t uid_of(const std::string& user) {
    const passwd* pw = getpwnam(user.c_str());
    return pw ? pw->pw_uid : static_cast<uid_t>(-1);
}

// The real uid of a process, from /proc.
uid_t process_uid(const std::string& pid) {
    std::string status = ReadFile("/proc/" + pid + "/status");
    size_t at = status.find("\nUid:\t");
    return at == std::string::npos ? static_cast<uid_t>(-1)
                                   : static_cast<uid_t>(std::stoul(status.substr(at + 6)));
}

std::string system_property(const std::string& unit, const std::string& property) {
    return FirstOutputLine("systemctl show -p " + property + " --value '" + unit + "'");
}

struct SystemManager : ::testing::Test {
    std::string name;
    std::string unit;
    fs::path install_dir; // the service's installation, which its user may write
    std::string service_exe;
    int port = 0;

    void SetUp() override {
        if (!getenv("VORA_IN_BOOTED_SYSTEM"))
            GTEST_SKIP() << "run through scripts/with-system-systemd";
        setenv("VORA_SERVICE_MANAGER", "system", 1);
        if (!role().empty()) { // the administrator's part: the root part made the installation
            name = getenv(kService);
            port = std::atoi(getenv(kPort));
        } else {
            name = UniqueServiceName("VORA System Test");
            port = FreeLoopbackPort();
        }
        unit = service_unit_name(name);
        install_dir = fs::path("/var/lib") / unit.substr(0, unit.size() - 8);
        service_exe = (install_dir / "RAVODU.EXE").string();
        if (role().empty())
            make_installation();
    }
    void make_installation() {
        fs::create_directories(install_dir);
        fs::copy_file(built_exe, service_exe);
        WriteFile(install_dir / "server_data",
                  "HOST: localhost\nPORT: " + std::to_string(port) + "\n");
        ASSERT_EQ(chown(install_dir.c_str(), uid_of(kServiceUser), uid_of(kServiceUser)), 0);
    }
    void TearDown() override {
        if (!role().empty() || install_dir.empty())
            return;
        ServiceStop(name);
        ServiceUninstall(name);
        fs::remove_all(install_dir);
    }

    fs::path unit_file() const { return fs::path(service_unit_dir(false)) / unit; }
    fs::path wants_link() const {
        return fs::path("/etc/systemd/system/multi-user.target.wants") / unit;
    }

    // Runs this test again as `user`, in a login session of its own (runuser -l goes through
    // PAM, and so through logind), which ends when the run does. Its exit status.
    int run_as(const std::string& user, const std::string& as_role) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string self = fs::read_symlink("/proc/self/exe");
        std::string command = std::string("env ") + kRole + "='" + as_role + "' " + kService +
                              "='" + name + "' " + kPort + "=" + std::to_string(port) +
                              " VORA_IN_BOOTED_SYSTEM=1 '" + self +
                              "' --gtest_filter=" + test->test_suite_name() + "." + test->name();
        return std::system(("runuser -l " + user + " -c \"" + command + "\"").c_str());
    }
};

// What an administrator does on the service page: install, start, stop, uninstall.
void install_start_stop_uninstall(const std::string& name, const std::string& exe, int port) {
    ASSERT_EQ(ServiceCanCreate(), 1) << platform_last_error_text();
    ASSERT_EQ(ServiceInstallPath(name, exe), 1) << platform_last_error_text();
    EXPECT_EQ(ServiceGetStartType(name), 1) << "started at boot";
    EXPECT_EQ(ServiceGetBinaryPath(name), exe);
    ASSERT_EQ(ServiceStart(name), 1) << platform_last_error_text();
    EXPECT_TRUE(answers(port));
    EXPECT_EQ(ServiceStop(name), 1) << platform_last_error_text();
    EXPECT_EQ(ServiceSetStartType(name, -1), 0) << platform_last_error_text();
    EXPECT_EQ(ServiceGetBinaryPath(name), exe) << "a disabled service keeps its path";
    EXPECT_EQ(ServiceUninstall(name), 1) << platform_last_error_text();
    EXPECT_EQ(ServiceExists(name), 0);
}

TEST_F(SystemManager, RootRunsTheConfinedServer) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1) << platform_last_error_text();
    EXPECT_TRUE(unit_file_is_ours(ReadFile(unit_file())));
    EXPECT_TRUE(fs::is_symlink(wants_link()));
    ASSERT_EQ(ServiceStart(name), 1) << platform_last_error_text();
    EXPECT_TRUE(answers(port)) << "it read its port from server_data";
    std::string pid = system_property(unit, "MainPID");
    EXPECT_EQ(process_uid(pid), uid_of(kServiceUser)) << "runs as " << kServiceUser;
    EXPECT_NE(ReadFile(install_dir / "ravodu.log").find(std::to_string(port)), std::string::npos)
        << "writes its log in its folder";
    EXPECT_EQ(system_property(unit, "ProtectSystem"), "strict");
    EXPECT_EQ(ServiceStop(name), 1);
    EXPECT_EQ(ServiceUninstall(name), 1) << platform_last_error_text();
    EXPECT_FALSE(fs::exists(unit_file()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(wants_link())));
}

// Through polkit: the helper writes the unit file, systemd's own methods do the rest.
TEST_F(SystemManager, AnAdministratorWhoIsNotRootGoesThroughPolkit) {
    if (role() == "admin") {
        ASSERT_NE(getuid(), 0u);
        install_start_stop_uninstall(name, service_exe, port);
        return;
    }
    EXPECT_EQ(run_as("vora-admin", "admin"), 0);
    EXPECT_FALSE(fs::exists(unit_file()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(wants_link())));
}

// Started by an administrator whose session then ends, the service runs on.
TEST_F(SystemManager, TheServiceOutlivesTheAdministratorsSession) {
    if (role() == "admin") {
        ASSERT_EQ(ServiceInstallPath(name, service_exe), 1) << platform_last_error_text();
        ASSERT_EQ(ServiceStart(name), 1) << platform_last_error_text();
        EXPECT_TRUE(ServiceOutlivesLogout());
        return;
    }
    ASSERT_EQ(run_as("vora-admin", "admin"), 0);
    std::system("loginctl terminate-user vora-admin 2>/dev/null");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FirstOutputLine("loginctl list-users --no-legend | grep -c vora-admin") != "0" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(FirstOutputLine("loginctl list-users --no-legend | grep -c vora-admin"), "0")
        << "the administrator's sessions have ended";
    EXPECT_EQ(ServiceQueryState(name), 4);
    EXPECT_TRUE(answers(port));
}

// polkit refuses: the page gets polkit's words, and nothing changes.
TEST_F(SystemManager, ARefusedAdministratorChangesNothing) {
    if (role() == "denied") {
        const std::string other = name + " New";
        EXPECT_EQ(ServiceInstallPath(other, service_exe), -2);
        EXPECT_NE(platform_last_error_text().find("Not authorized"), std::string::npos)
            << platform_last_error_text();
        EXPECT_EQ(ServiceExists(other), 0);
        EXPECT_EQ(ServiceStart(name), -4);
        EXPECT_EQ(platform_last_error().code, EACCES) << platform_last_error_text();
        EXPECT_EQ(ServiceSetStartType(name, -1), -3);
        EXPECT_EQ(ServiceUninstall(name), -4);
        return;
    }
    ASSERT_EQ(ServiceInstallPath(name, service_exe), 1) << platform_last_error_text();
    const std::string before = ReadFile(unit_file());
    EXPECT_EQ(run_as("vora-denied", "denied"), 0);
    EXPECT_EQ(ReadFile(unit_file()), before);
    EXPECT_FALSE(fs::exists(fs::path(service_unit_dir(false)) / service_unit_name(name + " New")));
    EXPECT_EQ(ServiceQueryState(name), 1);
    EXPECT_EQ(ServiceGetStartType(name), 1);
}

} // namespace
