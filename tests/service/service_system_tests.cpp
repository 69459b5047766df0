// The service operations against a booted system manager, in the container that
// scripts/with-system-systemd boots: as root, and as administrators who are not root, whom
// polkit's rules there allow (vora-admin) or refuse (vora-denied). The license server runs as
// its own user under the sandboxed unit and answers.
#include "booted_system.h"
#include "file_text.h"
#include "loopback_port.h"
#include "password_agent.h"
#include "platform/last_error.h"
#include "private_systemd.h"
#include "service/service_control.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"
#include "service/unit_helper.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The real uid of a process, from /proc.
uid_t process_uid(const std::string& pid) {
    // The search text starts with a newline so that it matches at the start of a line, and its six
    // characters ("\nUid:\t") are what at + 6 skips. The line lists several uids separated by
    // tabs, and stoul stops at the first tab, so "0\t0\t0\t0" gives 0, the real uid. A process
    // that has gone leaves no such line and gives -1, which is no valid uid.
    std::string status = ReadFile("/proc/" + pid + "/status");
    size_t at = status.find("\nUid:\t");
    return at == std::string::npos ? static_cast<uid_t>(-1)
                                   : static_cast<uid_t>(std::stoul(status.substr(at + 6)));
}

using SystemManager = BootedSystem;

// What an administrator does on the service page: install, start, stop, uninstall.
void install_start_stop_uninstall(const std::string& name, const std::string& exe, int port) {
    // An ASSERT that fails in this helper returns from the helper alone, so the steps after it are
    // skipped while the calling test goes on. The steps that later ones build on are ASSERTs; the
    // rest are EXPECTs, so that a failure there still lets the service be stopped and removed.
    ASSERT_EQ(ServiceCanCreate(), 1) << platform_last_error_text();
    ASSERT_EQ(ServiceInstallPath(name, exe), kServiceInstalled) << platform_last_error_text();
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartAutomatic) << "started at boot";
    EXPECT_EQ(ServiceGetBinaryPath(name), exe);
    ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
    EXPECT_TRUE(ServerAnswers(port));
    EXPECT_EQ(ServiceStop(name), kServiceStopped) << platform_last_error_text();
    // Disabling comes after the stop and before the uninstall, so the removal is tried on a
    // disabled service.
    EXPECT_EQ(ServiceSetStartType(name, kServiceStartDisabled), kServiceChanged)
        << platform_last_error_text();
    EXPECT_EQ(ServiceGetBinaryPath(name), exe) << "a disabled service keeps its path";
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstalled) << platform_last_error_text();
    EXPECT_EQ(ServiceExists(name), 0);
}

// This test has no role branch: root installs, starts, inspects, stops and removes the service in
// one process. The process id and the log are read while the server runs, because MainPID names a
// process only until the stop.
TEST_F(SystemManager, RootRunsTheConfinedServer) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    EXPECT_TRUE(unit_file_is_ours(ReadFile(unit_file())));
    // is_symlink looks at the link itself, so this proves the enabling link was made, whatever it
    // points to.
    EXPECT_TRUE(fs::is_symlink(wants_link()));
    ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
    EXPECT_TRUE(ServerAnswers(port)) << "it read its port from server_data";
    std::string pid = SystemUnitProperty(unit, "MainPID");
    EXPECT_EQ(process_uid(pid), UserId(kServiceUser)) << "runs as " << kServiceUser;
    EXPECT_NE(ReadFile(install_dir / "ravodu.log").find(std::to_string(port)), std::string::npos)
        << "writes its log in its folder";
    EXPECT_EQ(SystemUnitProperty(unit, "ProtectSystem"), "strict");
    // The stop must come first, since a running service is not uninstalled.
    EXPECT_EQ(ServiceStop(name), kServiceStopped);
    EXPECT_EQ(ServiceUninstall(name), kServiceUninstalled) << platform_last_error_text();
    EXPECT_FALSE(fs::exists(unit_file()));
    // symlink_status does not follow the link. With the unit file gone, a link left behind would
    // dangle, and a plain exists on it would report it missing and hide the leftover.
    EXPECT_FALSE(fs::exists(fs::symlink_status(wants_link())));
}

// Through polkit: the helper makes each change; reading the state needs no privilege.
TEST_F(SystemManager, AnAdministratorWhoIsNotRootGoesThroughPolkit) {
    // The body has two parts. Root's run finds no role and goes on to run_as, which has the part
    // under the role carried out as vora-admin; root then checks the disk for itself.
    if (Role() == "admin") {
        ASSERT_NE(getuid(), 0u);
        install_start_stop_uninstall(name, service_exe, port);
        return;
    }
    // The other user's checks come back here as one number, and anything but 0 means that part did
    // not pass.
    EXPECT_EQ(run_as("vora-admin", "admin"), 0);
    EXPECT_FALSE(fs::exists(unit_file()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(wants_link())));
}

// Started by an administrator whose session then ends, the service runs on.
TEST_F(SystemManager, TheServiceOutlivesTheAdministratorsSession) {
    if (Role() == "admin") {
        // Unlike the full round, this part leaves the service installed and running when it
        // returns, because root's part needs it alive after the session is gone.
        ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
            << platform_last_error_text();
        ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
        EXPECT_TRUE(ServiceOutlivesLogout());
        return;
    }
    ASSERT_EQ(run_as("vora-admin", "admin"), 0);
    // The result is ignored and the error output hidden: what counts is the state polled below,
    // whether or not there was still something to terminate.
    std::system("loginctl terminate-user vora-admin 2>/dev/null");
    // The sessions may take a moment to close, so the list is polled every 50 ms for at most 30
    // seconds. grep -c prints 0 when nothing matches although it then exits with 1, which is why
    // the printed text is compared and not the exit status.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FirstOutputLine("loginctl list-users --no-legend | grep -c vora-admin") != "0" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop also ends when the time is up, so the condition is checked once more. Without this,
    // the two checks below could pass while the administrator was still logged in.
    EXPECT_EQ(FirstOutputLine("loginctl list-users --no-legend | grep -c vora-admin"), "0")
        << "the administrator's sessions have ended";
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
    EXPECT_TRUE(ServerAnswers(port));
}

// polkit refuses: the page gets polkit's words, and nothing changes.
TEST_F(SystemManager, ARefusedAdministratorChangesNothing) {
    // Root has already installed the service under its plain name when this part runs. The refused
    // install therefore uses another name, as a second install of the same one would be answered
    // with "already installed" and not with polkit's refusal.
    if (Role() == "denied") {
        const std::string other = name + " New";
        EXPECT_EQ(ServiceInstallPath(other, service_exe), kServiceInstallFailed);
        EXPECT_NE(platform_last_error_text().find("Not authorized"), std::string::npos)
            << platform_last_error_text();
        EXPECT_EQ(ServiceExists(other), 0);
        EXPECT_EQ(ServiceStart(name), kServiceStartRequestFailed);
        // The error is read straight after the start it belongs to, before the next operation can
        // replace it.
        EXPECT_EQ(platform_last_error().code, EACCES) << platform_last_error_text();
        EXPECT_EQ(ServiceSetStartType(name, kServiceStartDisabled), kServiceChangeFailed);
        EXPECT_EQ(ServiceUninstall(name), kServiceUninstallFailed);
        return;
    }
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    // The whole text of the unit file is kept, so that a partial rewrite by a refused change would
    // show as well as a removal.
    const std::string before = ReadFile(unit_file());
    EXPECT_EQ(run_as("vora-denied", "denied"), 0);
    EXPECT_EQ(ReadFile(unit_file()), before);
    // The name is built again here and must match the one the denied part tries, since the two
    // parts run in separate processes.
    EXPECT_FALSE(fs::exists(fs::path(service_unit_dir(false)) / service_unit_name(name + " New")));
    // Root never started the service and installed it for automatic start, so these two values are
    // the untouched state: a start or a disabling that got through would change one of them.
    EXPECT_EQ(ServiceQueryState(name), kServiceStateStopped);
    EXPECT_EQ(ServiceGetStartType(name), kServiceStartAutomatic);
}

// As on a desktop: no rule of ours, only polkit's defaults and its password dialog. vora-asker,
// an administrator (the sudo group), is asked once for each of Install, Start, Stop, disabling
// and Uninstall, for our action; the password covers that one change and nothing more.
const char kAskerPassword[] = "vora-asker-test-password";
const fs::path kPolicyFile = "/usr/share/polkit-1/actions/com.vora.license-manager.policy";

// Fills the helper's path into the policy template, writes the result where polkit reads its
// actions, and waits until polkit knows the action. A template without the mark makes replace
// throw std::out_of_range, because find then returns npos.
void install_policy() {
    std::string text = ReadFile(VORA_POLICY_TEMPLATE);
    const std::string mark = "@VORA_HELPER_PATH@";
    text.replace(text.find(mark), mark.size(), unit_helper_path());
    WriteFile(kPolicyFile, text);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // pkaction exits with 0 once the action is known. Going on sooner would let the test ask for
    // an action polkit has not loaded yet.
    while (std::system("pkaction --action-id com.vora.license-manager.service-unit "
                       ">/dev/null 2>&1") != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// vora-asker's password, and our policy in place.
void prepare_asker() {
    // chpasswd reads "user:password" lines from its input and needs root, so this belongs in
    // root's part of a test, before run_as. If it fails, the ASSERT returns and the policy is not
    // installed.
    ASSERT_EQ(
        std::system(("echo 'vora-asker:" + std::string(kAskerPassword) + "' | chpasswd").c_str()),
        0);
    install_policy();
}

// The password agent of a desktop session for this process, answering with the password.
void start_agent(PasswordAgent& agent) {
    // The agent belongs to the caller, which goes on to read its prompt count and transcript. One
    // that did not register is stopped here before the failure is reported, so the caller's test
    // does not leave it running.
    if (!StartPasswordAgent(agent, kAskerPassword)) {
        StopPasswordAgent(agent);
        FAIL() << "pkttyagent did not register: " << agent.transcript;
    }
}

// Root's part sets the password and the policy, runs the asker's part and removes the policy
// again. The asker's part runs five operations in the order a service lives through, with one
// agent counting prompts across all of them.
TEST_F(SystemManager, TheDesktopAsksTheAdministratorOnceForEachAction) {
    if (Role() == "asker") {
        PasswordAgent agent;
        start_agent(agent);
        ASSERT_EQ(ServiceCanCreate(), 1) << platform_last_error_text();
        // The operations return different kinds of result, so each is wrapped to give an int and
        // is stored with the value that means success for it.
        struct Step {
            const char* what;
            std::function<int()> act;
            int done;
        } steps[] = {
            {"Install", [&] { return ServiceInstallPath(name, service_exe); }, kServiceInstalled},
            {"Start", [&] { return ServiceStart(name); }, kServiceStarted},
            {"Stop", [&] { return ServiceStop(name); }, kServiceStopped},
            {"disabling", [&] { return ServiceSetStartType(name, kServiceStartDisabled); },
             kServiceChanged},
            {"Uninstall", [&] { return ServiceUninstall(name); }, kServiceUninstalled},
        };
        int asked = 0;
        for (const Step& step : steps) {
            EXPECT_EQ(step.act(), step.done) << step.what << ": " << platform_last_error_text();
            // The expected count grows by one per step: 1 after Install, 2 after Start, up to 5
            // after Uninstall. A password remembered from an earlier step would leave the count
            // behind, and a change that asked twice would push it ahead.
            EXPECT_EQ(agent.prompts, ++asked) << step.what << "\n" << agent.transcript;
            // The server can answer only between Start and Stop, so the check sits inside the
            // loop.
            if (std::string(step.what) == "Start") {
                EXPECT_TRUE(ServerAnswers(port));
            }
        }
        StopPasswordAgent(agent);
        EXPECT_EQ(ServiceExists(name), 0);
        EXPECT_NE(agent.transcript.find("com.vora.license-manager.service-unit"), std::string::npos)
            << agent.transcript;
        return;
    }
    prepare_asker();
    EXPECT_EQ(run_as("vora-asker", "asker", true), 0);
    // The policy is a file of the whole container and not of this test's service, so it is removed
    // here by hand.
    fs::remove(kPolicyFile);
    EXPECT_FALSE(fs::exists(unit_file()));
}

// What an administrator's session may try once the password for our action is given: systemd's
// own actions on units it chose.
const fs::path kEvilUnit = "/home/vora-asker/vora-evil.service";
// This unit lies in the system's own folder, unlike the one above, and leaves the file below as
// its trace: if that file exists, the unit ran.
const char kVictimUnit[] = "vora-victim.service";
const fs::path kVictimRan = "/var/lib/vora-victim-ran";

// What the system manager answers this very process, which may not ask for a password.
std::string systemd_answer(const char* method) {
    // Opens a bus connection of its own and makes one call on the manager. Nothing here turns on
    // interactive authorization, so polkit has to decide without a prompt.
    sd_bus* bus = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const char* dest = "org.freedesktop.systemd1";
    const char* path = "/org/freedesktop/systemd1";
    const char* iface = "org.freedesktop.systemd1.Manager";
    const std::string evil = kEvilUnit.string();
    int r = sd_bus_open_system(&bus);
    // The argument types differ by method. EnableUnitFiles takes an array of paths and two flags,
    // here one path, not just for this boot, replacing existing links; StartUnit takes a unit and
    // a mode; anything else, such as Reload, is called without arguments.
    if (r >= 0 && std::string(method) == "EnableUnitFiles")
        r = sd_bus_call_method(bus, dest, path, iface, method, &error, nullptr, "asbb", 1,
                               evil.c_str(), 0, 1);
    else if (r >= 0 && std::string(method) == "StartUnit")
        r = sd_bus_call_method(bus, dest, path, iface, method, &error, nullptr, "ss", kVictimUnit,
                               "replace");
    else if (r >= 0)
        r = sd_bus_call_method(bus, dest, path, iface, method, &error, nullptr, "");
    // The error name is copied into the string before the error is freed, because the name belongs
    // to the error. "failed" covers a failure that set no name, such as a bus that could not be
    // opened.
    std::string answer = r >= 0 ? "allowed" : error.name ? error.name : "failed";
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return answer;
}

// The same process, and the other processes of its session.
void expect_systemd_refuses_this_session() {
    // The first round asks from the process that was just given the password, the second through
    // systemctl as a child process, so an authorization kept for either the process or its session
    // would be noticed.
    for (const char* method : {"EnableUnitFiles", "StartUnit", "Reload"})
        EXPECT_NE(systemd_answer(method), "allowed") << method;
    EXPECT_NE(std::system(("systemctl --no-ask-password enable " + kEvilUnit.string()).c_str()), 0)
        << "enabled a unit of the session's own";
    EXPECT_NE(
        std::system((std::string("systemctl --no-ask-password start ") + kVictimUnit).c_str()), 0)
        << "started another unit";
}

// The first unit is merely written to the home folder, for the session to try to enable. The
// second is put where the manager looks for units and is loaded by the reload, so that a refused
// start is about permission and not about a unit the manager cannot find.
void plant_units() {
    WriteFile(kEvilUnit, "[Service]\nExecStart=/bin/touch /var/lib/vora-evil-ran\n"
                         "[Install]\nWantedBy=multi-user.target\n");
    WriteFile(fs::path("/etc/systemd/system") / kVictimUnit,
              "[Service]\nType=oneshot\nExecStart=/bin/touch " + kVictimRan.string() + "\n");
    std::system("systemctl daemon-reload");
}

void expect_nothing_ran() {
    // Looks for the traces of both units and for the link that enabling the first would have made.
    // It also deletes the second unit's file, so it has to come after the last attempt.
    EXPECT_FALSE(fs::exists("/var/lib/vora-evil-ran"));
    EXPECT_FALSE(fs::exists(kVictimRan));
    EXPECT_EQ(SystemUnitProperty("vora-evil.service", "LoadState"), "not-found");
    EXPECT_FALSE(fs::exists(fs::symlink_status("/etc/systemd/system/vora-evil.service")));
    fs::remove(fs::path("/etc/systemd/system") / kVictimUnit);
}

// The review's attack: the administrator types the password into the prompt that names our
// service; the same session then asks systemd, without a password, for what it wants.
TEST_F(SystemManager, OurPasswordCoversNothingElse) {
    if (Role() == "asker") {
        PasswordAgent agent;
        start_agent(agent);
        EXPECT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
            << platform_last_error_text();
        // Exactly one prompt shows that the password was really given. Otherwise the refusals that
        // follow would prove nothing about what it covers.
        EXPECT_EQ(agent.prompts, 1) << agent.transcript;
        // Without a password: systemd's own prompt for its actions would name them.
        StopPasswordAgent(agent);
        expect_systemd_refuses_this_session();
        return;
    }
    prepare_asker();
    // The units must be in place before the asker's part runs, since that part tries to enable and
    // start them.
    plant_units();
    EXPECT_EQ(run_as("vora-asker", "asker", true), 0);
    fs::remove(kPolicyFile);
    expect_nothing_ran();
    // The asker's part does not uninstall, so the unit file is still there and shows that the
    // permitted change did go through.
    EXPECT_TRUE(fs::exists(unit_file())) << "our service was installed";
}

// Where a rule grants our action to the license administrators, a member installs, starts,
// stops and removes our service without a password, and gets nothing else.
TEST_F(SystemManager, AGroupRuleGrantsOurServiceAndNothingElse) {
    const fs::path rule = "/etc/polkit-1/rules.d/40-vora-license-admin.rules";
    if (Role() == "member") {
        // The new rule may not be in force at once. pkcheck exits with 0 when the action is
        // allowed to the given process, and $$ is the inner shell's own id, so the loop ends when
        // a process of this member is authorized.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::system("sh -c 'pkcheck --action-id com.vora.license-manager.service-unit "
                           "--process $$' >/dev/null 2>&1") != 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        install_start_stop_uninstall(name, service_exe, port);
        const fs::path own = fs::path(getenv("HOME")) / "vora-evil.service";
        EXPECT_NE(
            std::system(
                ("systemctl --no-ask-password enable " + own.string() + " 2>/dev/null").c_str()),
            0);
        EXPECT_NE(std::system((std::string("systemctl --no-ask-password start ") + kVictimUnit +
                               " 2>/dev/null")
                                  .c_str()),
                  0);
        // Running some other program through pkexec falls under a different action from the one
        // the rule names, so the rule does not help here.
        EXPECT_NE(std::system("pkexec /bin/true </dev/null 2>/dev/null"), 0)
            << "ran another program";
        // Here the helper is called directly and not through the service operations, with an
        // executable path in the member's home. The call must fail, and root's part checks
        // afterwards that no vora-probe.service came of it.
        EXPECT_NE(std::system(("pkexec " + unit_helper_path() +
                               " create 'vora probe' /home/vora-member/R </dev/null")
                                  .c_str()),
                  0);
        return;
    }
    ASSERT_EQ(std::system("useradd --create-home --groups vora-license-admin vora-member"), 0);
    install_policy();
    // The function returns a result for this one action and this one group. In other cases it
    // returns nothing, and polkit goes on to its remaining rules and defaults.
    WriteFile(rule, "polkit.addRule(function(action, subject) {\n"
                    "  if (action.id == \"com.vora.license-manager.service-unit\" &&\n"
                    "      subject.isInGroup(\"vora-license-admin\"))\n"
                    "    return polkit.Result.YES;\n"
                    "});\n");
    // This unit leaves the same trace file as the one in plant_units, so expect_nothing_ran serves
    // both tests although the home folder differs.
    WriteFile("/home/vora-member/vora-evil.service",
              "[Service]\nExecStart=/bin/touch /var/lib/vora-evil-ran\n"
              "[Install]\nWantedBy=multi-user.target\n");
    WriteFile(fs::path("/etc/systemd/system") / kVictimUnit,
              "[Service]\nType=oneshot\nExecStart=/bin/touch " + kVictimRan.string() + "\n");
    std::system("systemctl daemon-reload");
    EXPECT_EQ(run_as("vora-member", "member"), 0);
    fs::remove(rule);
    fs::remove(kPolicyFile);
    expect_nothing_ran();
    EXPECT_EQ(SystemUnitProperty("vora-probe.service", "LoadState"), "not-found");
}

// What the first boot leaves for the second: the services' names and ports.
const fs::path kRebootRecord = "/var/lib/vora-reboot-test-record";

// Installed and enabled, the service runs again after the machine reboots, with no one logged
// in. So does one under an administrator's own manager, which logind starts at boot because
// installing it turned lingering on.
struct Reboot : BootedSystem {
    std::string user_name; // the administrator's own service
    int user_port = 0;

    // There are three cases. Without a boot number or a role the test is skipped; the first boot
    // and the role's process get the usual set-up; the second boot takes over the names and ports
    // of the first from the record, since fresh ones would not match the installed services.
    void SetUp() override {
        const char* boot = getenv("VORA_BOOT");
        if (!boot && Role().empty())
            GTEST_SKIP() << "run through scripts/with-system-systemd --reboot";
        // The role is tested first because its process may have no VORA_BOOT, and a string cannot
        // be built from a null pointer. With no role, the skip above has already made sure that
        // boot is set.
        if (!Role().empty() || std::string(boot) == "1") {
            BootedSystem::SetUp();
            return;
        }
        std::istringstream record(ReadFile(kRebootRecord));
        record >> port >> user_port;
        // Reading the numbers leaves the end of their line unread. std::ws skips it; without that,
        // getline would return an empty name. The names contain spaces, so each is read as a whole
        // line.
        std::getline(record >> std::ws, name);
        std::getline(record, user_name);
        unit = service_unit_name(name);
        // Cuts off the 8 characters of ".service": "vora-x.service" gives /var/lib/vora-x.
        install_dir = fs::path("/var/lib") / unit.substr(0, unit.size() - 8);
    }
    // The usual clean-up is held back until the second boot. Done after the first, it would take
    // away what the reboot is meant to bring back.
    void TearDown() override {
        const char* boot = getenv("VORA_BOOT");
        if (boot && std::string(boot) == "2")
            BootedSystem::TearDown();
    }
};

// The body has three parts: the administrator's own process, the first boot, which calls it, and
// the second boot, which installs nothing and just watches what comes up.
TEST_F(Reboot, EnabledServicesRunAgainAfterAReboot) {
    if (Role() == "user-manager") {
        // Must come before the first service operation, so that this process works with the
        // administrator's own manager and not with the system's.
        setenv("VORA_SERVICE_MANAGER", "user", 1);
        const fs::path dir = fs::path(getenv("HOME")) / "vora-reboot";
        fs::create_directories(dir);
        fs::copy_file(VORA_SERVICE_EXE, dir / "RAVODU.EXE");
        int own_port = FreeLoopbackPort();
        WriteFile(dir / "server_data", "HOST: localhost\nPORT: " + std::to_string(own_port) + "\n");
        const std::string own = name + " Own";
        ASSERT_EQ(ServiceInstallPath(own, (dir / "RAVODU.EXE").string()), kServiceInstalled)
            << platform_last_error_text();
        EXPECT_TRUE(ServiceOutlivesLogout()) << "lingering is on";
        ASSERT_EQ(ServiceStart(own), kServiceStarted) << platform_last_error_text();
        EXPECT_TRUE(ServerAnswers(own_port));
        // Variables set in this process are lost to root's part, so the port and the name go into
        // a file that it reads after run_as.
        WriteFile(dir / "record", std::to_string(own_port) + "\n" + own + "\n");
        return;
    }
    if (std::string(getenv("VORA_BOOT")) == "1") {
        ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
            << platform_last_error_text();
        ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
        ASSERT_EQ(run_as("vora-admin", "user-manager"), 0);
        std::istringstream own(ReadFile("/home/vora-admin/vora-reboot/record"));
        own >> user_port;
        std::getline(own >> std::ws, user_name);
        // The order must match what SetUp reads at the second boot: both ports on one line, then
        // each name on a line of its own.
        WriteFile(kRebootRecord, std::to_string(port) + " " + std::to_string(user_port) + "\n" +
                                     name + "\n" + user_name + "\n");
        return;
    }
    // The second boot.
    EXPECT_EQ(FirstOutputLine("loginctl list-sessions --no-legend | grep -c vora-admin"), "0")
        << "no one has logged in";
    // The test may begin while the machine is still starting its services, so both servers get up
    // to 30 seconds, and both must answer in the same pass to end the wait early.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(ServerAnswers(port) && ServerAnswers(user_port)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
    EXPECT_TRUE(ServerAnswers(port)) << "the system's service";
    EXPECT_EQ(SystemUnitProperty("user@" + std::to_string(UserId("vora-admin")) + ".service",
                                 "ActiveState"),
              "active")
        << "the administrator's manager";
    // The state query above concerns the system's service; for the one under the administrator's
    // manager, an answer on its port is the evidence that it runs.
    EXPECT_TRUE(ServerAnswers(user_port)) << "the administrator's own service";
}

} // namespace
