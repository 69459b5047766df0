// The privileged helper as pkexec runs it: as root, with whatever arguments a caller chose. Each
// attempt to write elsewhere, to take over a unit that is not ours or to smuggle lines into a
// unit file is refused with a message and changes nothing. The unit folders are tmpfs mounts in
// a mount namespace of this test's own, so the machine's folders are never touched.
#include "file_text.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path unit_dir = service_unit_dir(false);
const fs::path admin_dir = "/etc/systemd/system";

struct HelperRun {
    int status = -1;
    std::string output;
};

HelperRun run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    HelperRun r;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = -1;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buf[512];
    for (ssize_t n; err == 0 && (n = read(out[0], buf, sizeof buf)) > 0;)
        r.output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (err == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    return r;
}

HelperRun helper(std::vector<std::string> args) {
    args.insert(args.begin(), VORA_HELPER_EXE);
    return run(args);
}

// Every entry of the unit folders, with its contents or link target.
std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    for (const fs::path& dir : {unit_dir, admin_dir})
        for (const auto& entry : fs::directory_iterator(dir))
            files[entry.path()] = entry.is_symlink() ? "-> " + fs::read_symlink(entry).string()
                                                     : ReadFile(entry.path());
    return files;
}

bool private_folder(const fs::path& dir) {
    return mount("tmpfs", dir.c_str(), "tmpfs", 0, "mode=0755") == 0;
}

struct Helper : ::testing::Test {
    static inline bool isolated = false;

    static void SetUpTestSuite() {
        if (!RunsAsRoot() || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        fs::create_directories(admin_dir);
        isolated = private_folder("/usr/local") && private_folder(admin_dir);
        if (isolated)
            fs::create_directories(unit_dir);
    }
    void SetUp() override {
        if (!isolated)
            GTEST_SKIP() << "needs root and a mount namespace of its own";
        for (const fs::path& dir : {unit_dir, admin_dir})
            for (const auto& entry : fs::directory_iterator(dir))
                fs::remove_all(entry.path());
    }
};

TEST_F(Helper, WritesRepointsAndRemovesItsOwnUnit) {
    const fs::path unit = unit_dir / "vora-helper-test.service";
    HelperRun r = helper({"create", "VORA Helper Test", "/opt/vora/RAVODU.EXE"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(unit), *unit_file_text("VORA Helper Test", "/opt/vora/RAVODU.EXE", false));
    EXPECT_EQ(fs::status(unit).permissions(), fs::perms(0644));

    r = helper({"repoint", "VORA Helper Test", "/opt/other/RAVODU.EXE"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(unit), *unit_file_text("VORA Helper Test", "/opt/other/RAVODU.EXE", false));

    r = helper({"remove", "VORA Helper Test"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(unit));
}

TEST_F(Helper, RefusesAbuseAndChangesNothing) {
    WriteFile(unit_dir / "vora-foreign.service", "[Service]\nExecStart=/bin/true\n");
    WriteFile(admin_dir / "vora-license-exporter.service", "[Service]\nExecStart=/bin/true\n");
    fs::create_symlink("/etc/passwd", unit_dir / "vora-link.service");
    ASSERT_EQ(helper({"create", "VORA Ours", "/opt/vora/RAVODU.EXE"}).status, 0);
    const std::string injected = "/opt/vora/RAVODU.EXE\nExecStartPre=/bin/sh -c 'id >/tmp/x'";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        // Only our units, named from plain service names.
        {{"create", "Other Service", "/opt/x"}, "\"vora-...\""},
        {{"create", "ssh", "/opt/x"}, "\"vora-...\""},
        {{"create", "VORA/../../../etc/cron.d/x", "/opt/x"}, "letters, digits"},
        {{"create", "VORA x.service", "/opt/x"}, "letters, digits"},
        {{"remove", "VORA\n[Service]"}, "letters, digits"},
        {{"create", "", "/opt/x"}, "letters, digits"},
        {{"create", "VORA " + std::string(100, 'x'), "/opt/x"}, "letters, digits"},
        // Nothing but the path on the command line.
        {{"create", "VORA X", injected}, "cannot be written into a unit file"},
        {{"repoint", "VORA Ours", injected}, "cannot be written into a unit file"},
        {{"create", "VORA X", "RAVODU.EXE"}, "must be absolute"},
        {{"create", "VORA X", "/opt/\"x\"/RAVODU.EXE"}, "cannot be written"},
        {{"create", "VORA X", "/opt/x\\\\y/RAVODU.EXE"}, "cannot be written"},
        {{"create", "VORA X", "/opt/x \\"}, "cannot be written"},
        // Never over a unit that is there, ours or not, here or in another folder.
        {{"create", "VORA Foreign", "/opt/x"}, "installed already"},
        {{"create", "VORA Ours", "/opt/x"}, "installed already"},
        {{"create", "VORA License Exporter", "/opt/x"}, "installed already"},
        {{"create", "VORA Link", "/opt/x"}, "installed already"},
        {{"repoint", "VORA Foreign", "/opt/x"}, "not written by the VORA License Manager"},
        {{"remove", "VORA Foreign"}, "not written by the VORA License Manager"},
        {{"remove", "VORA Link"}, "not a regular file"},
        {{"repoint", "VORA Missing", "/opt/x"}, "no unit file"},
        // Nothing else.
        {{"chmod", "VORA Ours", "777"}, "usage"},
        {{"create", "VORA X", "/opt/x", "--force"}, "usage"},
        {{"remove"}, "usage"},
        {{}, "usage"},
    };
    const auto before = snapshot();
    for (const Case& c : cases) {
        HelperRun r = helper(c.args);
        std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, 1) << shown << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << shown << ": " << r.output;
        EXPECT_NE(r.output.find("nothing was changed"), std::string::npos) << r.output;
        EXPECT_EQ(snapshot(), before) << shown;
    }
    EXPECT_EQ(ReadFile("/etc/passwd").find("ExecStart"), std::string::npos);
}

// Run directly by anybody but root (it is no set-uid program), it does nothing.
TEST_F(Helper, OnlyRootIsServed) {
    const std::string id = std::to_string(UnusedUserId());
    HelperRun r = run({"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                       VORA_HELPER_EXE, "create", "VORA Helper Test", "/opt/vora/RAVODU.EXE"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("must run as root"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_empty(unit_dir));
}

} // namespace
