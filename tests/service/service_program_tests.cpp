// Which program the privileged helper lets the system manager run as the license service,
// against real files in a private folder: each refusal names the path and its reason. As root
// the cases with other owners run too, and the whole table once more as an unprivileged user,
// who stands for the service's user there.
#include "file_text.h"
#include "service/service_program.h"
#include "temp_folder.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One folder, one set of trusted owners and one foreign user for the whole table. The cases reach
// them through the reference they are given.
struct ProgramPath : ::testing::Test {
    fs::path root = MakeTempFolder("vora-program");
    ProgramTrust trust;
    // The ids after this one serve as the service's and the administrators', so the three differ
    // and a refusal cannot come from an accidental match.
    uid_t stranger = UnusedUserId();

    void SetUp() override {
        // Root's files are trusted anyway; anybody else stands for the service's user.
        trust.service_uid = RunsAsRoot() ? stranger + 1 : geteuid();
        trust.service_gid = RunsAsRoot() ? stranger + 1 : getegid();
        // Differs from the stranger's group, which the case of a folder writable by another group
        // depends on.
        trust.admin_gid = stranger + 2;
        // Sets the mode outright, whatever the umask or the way the folder was made, so that root
        // itself gives no reason for a refusal.
        fs::permissions(root, fs::perms(0755));
    }
    void TearDown() override { fs::remove_all(root); }

    // A folder of the case's own with a program in it, both as an installation has them.
    fs::path program(const std::string& folder) {
        // The folder must be a relative path: an absolute one would replace root in this join, and
        // the loop below, which climbs until it meets root, would miss it.
        fs::path dir = root / folder;
        fs::create_directories(dir);
        for (fs::path d = dir; d != root; d = d.parent_path())
            fs::permissions(d, fs::perms(0755));
        // Only the path, the kind of file, its owner and its mode are in question; the test never
        // runs the script.
        WriteFile(dir / "RAVODU.EXE", "#!/bin/sh\n");
        fs::permissions(dir / "RAVODU.EXE", fs::perms(0755));
        return dir / "RAVODU.EXE";
    }
    // The target need not exist, since a symbolic link is made without looking at it. A second
    // link in the same folder would throw, so each case uses a folder name of its own.
    fs::path link(const std::string& folder, const fs::path& target) {
        fs::create_directories(root / folder);
        fs::create_symlink(target, root / folder / "RAVODU.EXE");
        return root / folder / "RAVODU.EXE";
    }
};

struct Case {
    // The test also picks out the case that allows home folders by this text, so renaming that
    // entry means changing both places.
    const char* what;
    std::function<std::string(ProgramPath&)> path; // made on disk as the case needs
    const char* says;                              // "" when the program is accepted
    bool needs_root = false;                       // to give files to other owners
};

// The cases share one root and run in this order, so their folders must not collide. Paths such as
// /home/u/bin/RAVODU.EXE are never created: they are refused by their text before the disk is
// looked at. With homes allowed, the same kind of path gets as far as "does not exist".
const Case kCases[] = {
    {"an installation", [](ProgramPath& t) { return t.program("ok").string(); }, ""},
    {"'$' and '%' in its folder", [](ProgramPath& t) { return t.program("a$b%c${HOME}").string(); },
     ""},
    {"a relative path", [](ProgramPath&) { return std::string("RAVODU.EXE"); },
     "is not an absolute path"},
    {"at /", [](ProgramPath&) { return std::string("/RAVODU.EXE"); }, "too near /"},
    {"one level deep", [](ProgramPath&) { return std::string("/opt/RAVODU.EXE"); }, "too near /"},
    {"another name", [](ProgramPath&) { return std::string("/home/u/bin/R"); },
     "is not named RAVODU.EXE"},
    {"another case", [](ProgramPath& t) { return (t.root / "ok/ravodu.exe").string(); },
     "is not named RAVODU.EXE"},
    {"under /home", [](ProgramPath&) { return std::string("/home/u/bin/RAVODU.EXE"); },
     "home folder"},
    {"under /root", [](ProgramPath&) { return std::string("/root/vora/RAVODU.EXE"); },
     "home folder"},
    {"under /run/user", [](ProgramPath&) { return std::string("/run/user/1000/x/RAVODU.EXE"); },
     "home folder"},
    {"a way round the home check",
     [](ProgramPath&) { return std::string("/var/lib/../../home/u/RAVODU.EXE"); },
     "not a plain path"},
    {"an empty part", [](ProgramPath& t) { return t.root.string() + "//ok/RAVODU.EXE"; },
     "not a plain path"},
    {"not UTF-8", [](ProgramPath& t) { return t.program("caf\xe9").string(); },
     "is not valid UTF-8"},
    {"a control character", [](ProgramPath& t) { return t.program("a\tb").string(); },
     "control characters"},
    {"missing", [](ProgramPath& t) { return (t.root / "none/RAVODU.EXE").string(); },
     "does not exist"},
    {"a folder",
     [](ProgramPath& t) {
         // The folder takes the program's own name, so the name check passes and only the kind of
         // file is wrong.
         fs::create_directories(t.root / "dir/RAVODU.EXE");
         return (t.root / "dir/RAVODU.EXE").string();
     },
     "is not a regular file"},
    {"a FIFO",
     [](ProgramPath& t) {
         // Opening a FIFO for reading normally blocks until somebody writes, so a check that
         // simply opened the program would hang here.
         fs::create_directories(t.root / "fifo");
         mkfifo((t.root / "fifo/RAVODU.EXE").c_str(), 0755);
         return (t.root / "fifo/RAVODU.EXE").string();
     },
     "is not a regular file"},
    {"a link to a shell", [](ProgramPath& t) { return t.link("sh", "/bin/sh").string(); },
     "is a symbolic link, and /bin/sh is not named RAVODU.EXE"},
    {"a link to a program under /home",
     [](ProgramPath& t) { return t.link("home", "/home/u/RAVODU.EXE").string(); }, "home folder"},
    {"a relative link", [](ProgramPath& t) { return t.link("rel", "../ok/RAVODU.EXE").string(); },
     "relative path"},
    {"a link to an installation",
     [](ProgramPath& t) { return t.link("packaged", t.program("lib")).string(); }, ""},
    {"a link to a link",
     [](ProgramPath& t) { return t.link("twice", t.link("once", t.program("lib2"))).string(); },
     "to another link"},
    {"a program all may write",
     [](ProgramPath& t) {
         // Others may write but the group may not, so the reason has to come from the last digit
         // of the mode.
         fs::path p = t.program("w");
         fs::permissions(p, fs::perms(0757));
         return p.string();
     },
     "may be written by anybody"},
    {"a folder all may write",
     [](ProgramPath& t) {
         // The program keeps its 0755, but whoever may write to its folder can rename it away and
         // put another in its place.
         fs::path p = t.program("wd");
         fs::permissions(p.parent_path(), fs::perms(0777));
         return p.string();
     },
     "wd may be written by anybody"},
    {"its own folder sticky",
     [](ProgramPath& t) {
         // The sticky bit stops others from renaming or removing files they do not own, yet they
         // may still add files beside the program, so its own folder is refused.
         fs::path p = t.program("sticky");
         fs::permissions(p.parent_path(), fs::perms(01777));
         return p.string();
     },
     "may be written by anybody"},
    {"a folder above all may write",
     [](ProgramPath& t) {
         // The program's own folder is fine; the one above lets anybody move "in" aside and make
         // another under that name.
         fs::path p = t.program("up/in");
         fs::permissions(t.root / "up", fs::perms(0777));
         return p.string();
     },
     "up may be written by anybody"},
    {"a folder above sticky, as /tmp",
     [](ProgramPath& t) {
         // Same mode as in the sticky case above, but one level higher: there the bit keeps others
         // from replacing "in", so the program is accepted.
         fs::path p = t.program("tmp/in");
         fs::permissions(t.root / "tmp", fs::perms(01777));
         return p.string();
     },
     ""},
    {"a folder that is a link",
     [](ProgramPath& t) {
         // The real folder would pass under its own name. A link is accepted only as the last part
         // of the path, not as a folder on the way.
         t.program("real");
         fs::create_directory_symlink(t.root / "real", t.root / "alias");
         return (t.root / "alias/RAVODU.EXE").string();
     },
     "alias is a symbolic link"},
    {"the setting allows a home", [](ProgramPath&) { return std::string("/home/u/RAVODU.EXE"); },
     "does not exist"},
    // Other owners.
    {"a program of an ordinary user",
     [](ProgramPath& t) {
         // The mode is still 0755, so the owner is the only reason: an owner can change the file
         // whenever he likes.
         fs::path p = t.program("theirs");
         EXPECT_EQ(chown(p.c_str(), t.stranger, t.stranger), 0);
         return p.string();
     },
     "belongs to uid", true},
    {"a folder of an ordinary user",
     [](ProgramPath& t) {
         fs::path p = t.program("their-dir");
         EXPECT_EQ(chown(p.parent_path().c_str(), t.stranger, t.stranger), 0);
         return p.string();
     },
     "their-dir belongs to uid", true},
    {"a link of an ordinary user",
     [](ProgramPath& t) {
         // lchown changes the link itself, where chown would follow it and give away the program
         // behind it.
         fs::path p = t.link("their-link", t.program("lib3"));
         EXPECT_EQ(lchown(p.c_str(), t.stranger, t.stranger), 0);
         return p.string();
     },
     "is a symbolic link of uid", true},
    {"a folder another group may write",
     [](ProgramPath& t) {
         // Root owns the folder, so only the write permission of a group that is neither the
         // service's nor the administrators' is left to object to.
         fs::path p = t.program("group");
         EXPECT_EQ(chown(p.parent_path().c_str(), 0, t.stranger), 0);
         fs::permissions(p.parent_path(), fs::perms(0775));
         return p.string();
     },
     "may be written by the group gid", true},
    {"the license administrators' folder",
     [](ProgramPath& t) {
         // The same group write permission is accepted for admin_gid. The 2 in front is the setgid
         // bit, with which new files in the folder take over its group.
         fs::path p = t.program("admins");
         EXPECT_EQ(chown(p.parent_path().c_str(), t.trust.service_uid, t.trust.admin_gid), 0);
         fs::permissions(p.parent_path(), fs::perms(02775));
         return p.string();
     },
     "", true},
    {"a program of the service's user",
     [](ProgramPath& t) {
         fs::path p = t.program("service");
         EXPECT_EQ(chown(p.c_str(), t.trust.service_uid, t.trust.service_gid), 0);
         return p.string();
     },
     "", true},
};

TEST_F(ProgramPath, OnlyAProgramNobodyElseCanSwap) {
    for (const Case& c : kCases) {
        if (c.needs_root && !RunsAsRoot())
            continue;
        // A copy for each case, so that allowing homes for one does not carry over to the next.
        ProgramTrust trust = this->trust;
        trust.allow_home = std::string(c.what) == "the setting allows a home";
        const std::string path = c.path(*this);
        const std::string why = service_program_refusal(path, trust);
        if (std::string(c.says).empty()) {
            EXPECT_EQ(why, "") << c.what;
            continue;
        }
        // The reason is matched as a part of the text, because the full message also holds paths
        // and ids that change from run to run.
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
        // A refusal starts with the path exactly as it was given, so for a link it names the link
        // first even when the target is at fault.
        EXPECT_TRUE(why.starts_with("the program " + path)) << c.what << ": " << why;
    }
    // The second run is not root, so it skips the cases with other owners and does not come back
    // into this branch.
    if (RunsAsRoot()) {
        EXPECT_EQ(RerunUnprivileged(), 0) << "as an unprivileged user";
    }
}

} // namespace
