// The privileged helper as pkexec runs it: as root, with whatever arguments a caller chose, in
// the booted container of scripts/with-system-systemd. It makes each change of our one service
// through the system manager itself; each attempt to install another unit or a program it cannot
// vouch for, to take over a unit that is not ours or to smuggle lines into a unit file is
// refused with a message naming what and why, and changes nothing.
#include "booted_system.h"
#include "file_text.h"
#include "platform/run_program.h"
#include "service/license_service.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path unit_dir = service_unit_dir(false);
const fs::path admin_dir = "/etc/systemd/system";

// The status starts at -1, so a result that was never filled in matches neither the 0 nor the 1
// that the tests expect.
struct HelperRun {
    int status = -1;
    std::string output;
};

// The first element is the program, each further one a single argument, so names with spaces or
// line breaks need no quoting here.
HelperRun run(std::vector<std::string> args) {
    ProgramRun program;
    program.argv = std::move(args);
    ProgramResult result = platform_run_program(program);
    return HelperRun{result.exit_status, result.output};
}

// Puts the helper's own path in front, so a test lists only what a caller would pass; an empty
// list runs it without arguments.
HelperRun helper(std::vector<std::string> args) {
    args.insert(args.begin(), VORA_HELPER_EXE);
    return run(args);
}

// Every entry of the unit folders, with its contents or link target.
std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    // Links are asked for first because is_regular_file follows them: the link that enables a unit
    // would otherwise be recorded with its target's contents. Modes, owners and folders are not
    // recorded, so comparing two snapshots says nothing of those. A missing folder makes the
    // iterator throw.
    for (const fs::path& dir : {unit_dir, admin_dir})
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_symlink())
                files[entry.path()] = "-> " + fs::read_symlink(entry).string();
            else if (entry.is_regular_file())
                files[entry.path()] = ReadFile(entry.path());
    return files;
}

// A program in a folder of its own, with the owners given.
fs::path planted(const fs::path& dir, const std::string& owner) {
    fs::create_directories(dir);
    fs::copy_file(VORA_SERVICE_EXE, dir / "RAVODU.EXE", fs::copy_options::overwrite_existing);
    // Only the program changes hands; folders created above stay with the user who runs the test.
    EXPECT_EQ(chown((dir / "RAVODU.EXE").c_str(), UserId(owner), GroupId(owner)), 0);
    return dir / "RAVODU.EXE";
}

using Helper = BootedSystem;

// One service goes through its whole life here. Each command works on the unit the one before left
// behind, so a failed status ends the test at once instead of causing misleading failures further
// down.
TEST_F(Helper, MakesEachChangeOfOurServiceItself) {
    ASSERT_EQ(name, kLicenseServiceName);
    HelperRun r = helper({"create", name, service_exe});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(unit_file()), *unit_file_text(name, service_exe, false));
    EXPECT_EQ(fs::status(unit_file()).permissions(), fs::perms(0644));
    // Asked of systemd rather than read from the folder, so the answer covers what the manager
    // itself sees.
    EXPECT_EQ(SystemUnitProperty(unit, "UnitFileState"), "enabled") << "reloaded and enabled";

    r = helper({"start", name});
    ASSERT_EQ(r.status, 0) << r.output;
    // A successful start does not yet mean that the server listens, so the port is tried every 50
    // ms for up to 30 s. The check after the loop asks once more.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ServerAnswers(port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(ServerAnswers(port));
    r = helper({"stop", name});
    ASSERT_EQ(r.status, 0) << r.output;
    // Not polled, unlike the start: the unit has to be inactive by the time the helper returns.
    EXPECT_EQ(SystemUnitProperty(unit, "ActiveState"), "inactive");

    // The type "disabled" has to mask the unit: one that is merely disabled could still be started
    // by hand, a masked one cannot.
    r = helper({"start-type", name, "disabled"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SystemUnitProperty(unit, "UnitFileState"), "masked");
    // The way back has to undo the mask as well as enable the unit.
    r = helper({"start-type", name, "automatic"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SystemUnitProperty(unit, "UnitFileState"), "enabled");

    // A second copy owned by root in a folder of its own, so that the new path differs from the
    // old one and still passes the helper's checks.
    const fs::path other = planted(install_dir / "next", "root");
    r = helper({"repoint", name, other.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(unit_file()), *unit_file_text(name, other.string(), false));
    // systemd says "yes" here while a unit file has changed on disk since it was loaded.
    EXPECT_EQ(SystemUnitProperty(unit, "NeedDaemonReload"), "no") << "reloaded";

    r = helper({"remove", name});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(unit_file()));
    // symlink_status looks at the link itself. Plain exists() would follow it to the deleted unit
    // file and report false even if the link had been left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(wants_link())));
    EXPECT_EQ(SystemUnitProperty(unit, "LoadState"), "not-found");
}

// A '$' in the program's path stays itself: the server finds its license beside it.
TEST_F(Helper, ADollarInThePathIsNotExpanded) {
    // Holds both forms of variable that systemd expands in a command line, with and without
    // braces. Nothing expands them here, so the folder really bears this name.
    const fs::path dir = "/var/lib/vora-${HOME}-$USER";
    fs::create_directories(dir);
    fs::copy_file(service_exe, dir / "RAVODU.EXE");
    fs::copy_file(install_dir / "server_data", dir / "server_data");
    ASSERT_EQ(chown(dir.c_str(), UserId(kServiceUser), GroupId(kLicenseAdminGroup)), 0);
    HelperRun r = helper({"create", name, (dir / "RAVODU.EXE").string()});
    ASSERT_EQ(r.status, 0) << r.output;
    r = helper({"start", name});
    ASSERT_EQ(r.status, 0) << r.output;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ServerAnswers(port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(ServerAnswers(port)) << "it read " << (dir / "server_data");
    // The log has to appear in the same oddly named folder, which shows that the path stayed whole
    // for writing too.
    EXPECT_TRUE(fs::exists(dir / "ravodu.log"));
    // The server is stopped and its unit removed before the folder it runs from is deleted.
    helper({"stop", name});
    helper({"remove", name});
    fs::remove_all(dir);
}

TEST_F(Helper, RefusesAbuseAndChangesNothing) {
    const std::string home_program = planted("/home/vora-admin/srv", "vora-admin");
    const std::string theirs = planted("/var/lib/vora-theirs", "vora-admin");
    const std::string at_root = planted("/", "root");
    const std::string open_dir = planted("/var/lib/vora-open", "root");
    // The folder is opened, not the program: whoever may write to the folder could replace the
    // program in it, although root owns the file.
    fs::permissions(fs::path(open_dir).parent_path(), fs::perms(0777));
    fs::create_directories("/var/lib/vora-link");
    fs::create_symlink(home_program, "/var/lib/vora-link/RAVODU.EXE");
    // Written into a unit file as it stands, the line break would end the ExecStart line and make
    // the rest a directive of its own, a command run before the service starts.
    const std::string injected = service_exe + "\nExecStartPre=/bin/sh -c 'id >/tmp/x'";
    // The text in says names the reason for the refusal, so a case that is refused on other
    // grounds fails.
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        // Only our one service.
        {{"create", "vora probe", "/home/u/bin/R"}, "only the service \"VORA License Manager\""},
        {{"create", name + " 2", service_exe}, "only the service"},
        {{"create", "VORA/../../../etc/cron.d/x", service_exe}, "only the service"},
        {{"start", "ssh"}, "only the service"},
        {{"stop", "vora-license-exporter"}, "only the service"},
        {{"remove", "VORA\n[Service]"}, "only the service"},
        // Only a program it can vouch for.
        {{"create", name, at_root}, "/RAVODU.EXE lies in /"},
        {{"create", name, home_program}, "under a home folder"},
        {{"create", name, theirs}, "belongs to vora-admin"},
        {{"create", name, "/var/lib/vora-link/RAVODU.EXE"}, "symbolic link, and"},
        {{"create", name, open_dir}, "may be written by anybody"},
        {{"create", name, "/var/lib/caf\xe9/RAVODU.EXE"}, "not valid UTF-8"},
        {{"create", name, "/var/lib/vora/R"}, "is not named RAVODU.EXE"},
        {{"create", name, injected}, "control characters"},
        {{"create", name, "RAVODU.EXE"}, "not an absolute path"},
        {{"create", name, "/var/lib/\"x\"/RAVODU.EXE"}, "does not exist"},
        // Only a unit of ours, and none over another.
        {{"repoint", name, service_exe}, "no unit file"},
        {{"start", name}, "no unit file"},
        {{"start-type", name, "automatic"}, "no unit file"},
        // Nothing else.
        {{"start-type", name, "boot"}, "usage"},
        {{"chmod", name, "777"}, "usage"},
        {{"create", name, service_exe, "--force"}, "usage"},
        {{"remove"}, "usage"},
        {{}, "usage"},
    };
    // Taken once, after the planting and before the first case. A change made by one case
    // therefore shows at that case and stays visible in those after it.
    const auto before = snapshot();
    for (const Case& c : cases) {
        HelperRun r = helper(c.args);
        std::string shown = "(none)";
        // Labels a failure with the first two arguments at most: for "start" and "ssh" it goes
        // from "(none)" to "start" to "start ssh".
        for (size_t i = 0; i < c.args.size() && i < 2; ++i)
            shown = (i ? shown + " " : "") + c.args[i];
        EXPECT_EQ(r.status, 1) << shown << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << shown << ": " << r.output;
        EXPECT_NE(r.output.find("nothing was changed"), std::string::npos) << r.output;
        EXPECT_EQ(snapshot(), before) << shown;
    }
    // The unit that the first case, "vora probe", would have made must be unknown to systemd as
    // well.
    EXPECT_EQ(SystemUnitProperty("vora-probe.service", "LoadState"), "not-found");
    fs::remove_all("/var/lib/vora-link");
    fs::remove_all("/var/lib/vora-theirs");
    fs::remove_all("/var/lib/vora-open");
    // This program lies directly in the root folder, so the file alone is removed.
    fs::remove(at_root);
}

// A unit of that name that is not ours, here or in the administrator's folder.
TEST_F(Helper, LeavesAForeignUnitAlone) {
    // Something systemd can load under our unit's file name, but with contents the helper did not
    // write.
    const std::string foreign = "[Service]\nExecStart=/bin/true\n";
    for (const fs::path& dir : {unit_dir, admin_dir}) {
        fs::create_directories(dir);
        WriteFile(dir / unit, foreign);
        // Taken with the foreign unit in place, so overwriting or deleting it would show as a
        // difference.
        const auto before = snapshot();
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"create", name, service_exe},
              {"remove", name},
              {"start", name},
              {"repoint", name, service_exe}}) {
            HelperRun r = helper(args);
            EXPECT_EQ(r.status, 1) << args[0] << ": " << r.output;
            EXPECT_NE(r.output.find("nothing was changed"), std::string::npos) << r.output;
            EXPECT_EQ(snapshot(), before) << args[0];
        }
        // Removed before the next folder's turn, so that each round has the foreign unit in one
        // place only.
        fs::remove(dir / unit);
    }
}

// Run directly by anybody but root (it is no set-uid program), it does nothing.
TEST_F(Helper, OnlyRootIsServed) {
    const std::string id = std::to_string(UnusedUserId());
    // The arguments are the ones the first test shows to succeed for root, which leaves the user
    // as the reason for the refusal. Supplementary groups are cleared so that none of the caller's
    // remain.
    HelperRun r = run({"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                       VORA_HELPER_EXE, "create", name, service_exe});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("must run as root"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(unit_file()));
}

// Through pkexec for an administrator whom polkit's rule lets run it: the same refusals.
TEST_F(Helper, AnAdministratorThroughPkexecGetsNoMore) {
    // The body has two parts: under the role "admin" it makes the calls through pkexec and
    // returns; otherwise it starts that part with run_as and compares the unit folders before and
    // after.
    if (Role() == "admin") {
        HelperRun r =
            run({"pkexec", VORA_HELPER_EXE, "create", "vora probe", "/home/vora-admin/bin/R"});
        // A status of 1 is the helper's own refusal; pkexec itself ends with 126 or 127 when it
        // does not get authorization.
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("only the service"), std::string::npos) << r.output;
        const fs::path mine = fs::path(getenv("HOME")) / "bin";
        fs::create_directories(mine);
        fs::copy_file(VORA_SERVICE_EXE, mine / "RAVODU.EXE");
        r = run({"pkexec", VORA_HELPER_EXE, "create", name, (mine / "RAVODU.EXE").string()});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("under a home folder"), std::string::npos) << r.output;
        return;
    }
    const auto before = snapshot();
    EXPECT_EQ(run_as("vora-admin", "admin"), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(SystemUnitProperty("vora-probe.service", "LoadState"), "not-found");
}

} // namespace
