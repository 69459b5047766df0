/*
 * Sets up a license server installation for tests against the system's service manager. A test
 * begins as root, whose SetUp creates the installation and whose TearDown removes it. run_as
 * starts the same test binary again as another user and hands over the role, service name and port
 * in environment variables; SetUp there only works out the same paths.
 */
#include "booted_system.h"

#include "file_text.h"
#include "loopback_port.h"
#include "loopback_server.h"
#include "private_systemd.h"
#include "service/license_service.h"
#include "service/service_control.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kRole = "VORA_TEST_ROLE";
const char* const kService = "VORA_TEST_SERVICE";
const char* const kPort = "VORA_TEST_PORT";

} // namespace

bool ServerAnswers(int port) {
    return LoopbackServerVersion(port) >= 1.22f;
}

// An unknown user gives -1 as uid_t, which chown reads as leaving the owner unchanged.
uid_t UserId(const std::string& user) {
    const passwd* pw = getpwnam(user.c_str());
    return pw ? pw->pw_uid : static_cast<uid_t>(-1);
}

gid_t GroupId(const std::string& group) {
    const struct group* gr = getgrnam(group.c_str());
    return gr ? gr->gr_gid : static_cast<gid_t>(-1);
}

std::string SystemUnitProperty(const std::string& unit, const std::string& property) {
    return FirstOutputLine("systemctl show -p " + property + " --value '" + unit + "'");
}

std::string BootedSystem::Role() {
    const char* r = getenv(kRole);
    return r ? r : "";
}

void BootedSystem::SetUp() {
    if (!getenv("VORA_IN_BOOTED_SYSTEM"))
        GTEST_SKIP() << "run through scripts/with-system-systemd";
    setenv("VORA_SERVICE_MANAGER", "system", 1);
    if (!Role().empty()) { // another user's part: root's part made the installation
        name = getenv(kService);
        port = std::atoi(getenv(kPort));
    } else {
        name = kLicenseServiceName; // the only service the privileged helper serves
        port = FreeLoopbackPort();
    }
    unit = service_unit_name(name);
    // Drops the 8 characters of ".service" from the unit name.
    install_dir = fs::path("/var/lib") / unit.substr(0, unit.size() - 8);
    service_exe = (install_dir / "RAVODU.EXE").string();
    if (!Role().empty())
        return;
    fs::create_directories(install_dir);
    fs::copy_file(VORA_SERVICE_EXE, service_exe);
    WriteFile(install_dir / "server_data", "HOST: localhost\nPORT: " + std::to_string(port) + "\n");
    ASSERT_EQ(chown(install_dir.c_str(), UserId(kServiceUser), GroupId(kLicenseAdminGroup)), 0);
    // The setgid bit makes new files take the directory's group. chmod sets the mode whatever the
    // umask was.
    ASSERT_EQ(chmod(install_dir.c_str(), 02775), 0);
}

// Runs after a skipped SetUp too, when install_dir is still empty. Another user's run leaves
// everything in place, as root's part still needs it.
void BootedSystem::TearDown() {
    if (!Role().empty() || install_dir.empty())
        return;
    ServiceStop(name);
    ServiceUninstall(name);
    fs::remove_all(install_dir);
}

fs::path BootedSystem::unit_file() const {
    return fs::path(service_unit_dir(false)) / unit;
}

fs::path BootedSystem::wants_link() const {
    return fs::path("/etc/systemd/system/multi-user.target.wants") / unit;
}

int BootedSystem::run_as(const std::string& user, const std::string& role, bool on_seat) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string self = fs::read_symlink("/proc/self/exe");
    // The variables go inside the command because runuser -l starts a login shell with a fresh
    // environment. Single quotes sit inside the double-quoted command, so the role must contain no
    // quotes.
    std::string command = std::string("env ") + kRole + "='" + role + "' " + kService + "='" +
                          name + "' " + kPort + "=" + std::to_string(port) +
                          " VORA_IN_BOOTED_SYSTEM=1 '" + self +
                          "' --gtest_filter=" + test->test_suite_name() + "." + test->name();
    // pam_systemd takes the session's seat, class and type from these.
    std::string seat = on_seat ? "XDG_SEAT=seat0 XDG_SESSION_CLASS=user XDG_SESSION_TYPE=x11 " : "";
    // The result is std::system's wait status: 0 on success, but exit code 1 shows as 256.
    return std::system((seat + "runuser -l " + user + " -c \"" + command + "\"").c_str());
}
