// Every operation that writes an administrator's files, killed at each system call it makes and
// failed with a full disk and with an I/O error at each write and sync. After each such run,
// whatever it left must be sound: every file it writes wholly the old one or wholly the new one
// with its final mode, the license and its backups whole, the service pointed only at a complete
// installation; and the same operation run again afterwards must end as a run without faults
// ends, with nothing left over beside it.
//
// Runs under scripts/with-user-systemd, whose private systemd user instance takes the services.
#include "file_text.h"
#include "loopback_port.h"
#include "platform/run_program.h"
#include "private_systemd.h"
#include "run_program.h"
#include "service/service_control.h"
#include "system_call_faults.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// What lies under a name: nothing, or a file's bytes and permission bits (anything else is
// told apart by its mode's type bits).
struct FileState {
    bool present = false;
    std::string bytes;
    unsigned mode = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return {};
    return {true, S_ISREG(st.st_mode) ? ReadFile(path) : std::string(), st.st_mode & 0177777u};
}

std::string Describe(const FileState& s) {
    if (!s.present)
        return "nothing";
    std::ostringstream out;
    out << s.bytes.size() << " bytes, mode " << std::oct << s.mode;
    return out.str();
}

using Snapshot = std::map<std::string, FileState>;

Snapshot Take(const fs::path& root, const std::vector<std::string>& targets) {
    Snapshot s;
    for (const std::string& t : targets)
        s[t] = StateOf(root / t);
    return s;
}

// Every name under root, relative to it.
std::set<std::string> NamesUnder(const fs::path& root) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != end(it);
         it.increment(ec))
        names.insert(fs::relative(it->path(), root).string());
    return names;
}

// What every operation's folder is made from, made once. Only a service that is started
// needs the real server; the other operations get a program of a few bytes, which is quicker
// to lay out a thousand times.
struct Materials {
    fs::path folder = MakeTempFolder("vora-fault-materials-");
    std::string real_server_old = ReadFile(VORA_SERVICE_EXE);
    std::string real_server_new = real_server_old + "\n# the upgrade's server\n";
    std::string server_old = "#!/bin/sh\necho the old server\n";
    std::string server_new = "#!/bin/sh\necho the server of the upgrade\n";
    std::string sample_old = "HOST: localhost\nPORT: 31010\n";
    std::string sample_new = "HOST: localhost\nPORT: 31010\n# as the upgrade ships it\n";
    std::string readme_new = "What the upgrade brings.\n";
    // The installer's payloads of the three above, with either server.
    std::string payload, real_payload;

    Materials() {
        payload = Pack(server_new, "setup");
        real_payload = Pack(real_server_new, "real-setup");
    }
    std::string Pack(const std::string& server, const std::string& name) {
        const fs::path in = folder / (name + ".in");
        fs::create_directories(in);
        WriteFile(in / "RAVODU.EXE", server);
        WriteFile(in / "server_data.sample", sample_new);
        WriteFile(in / "README", readme_new);
        WriteFile(in / "spec", "file RAVODU.EXE 0755 " + (in / "RAVODU.EXE").string() +
                                   "\nfile server_data.sample 0644 " +
                                   (in / "server_data.sample").string() + "\nfile README 0644 " +
                                   (in / "README").string() + "\n");
        std::string output;
        if (RunProgram({VORA_PACK_PATH, (in / "spec").string(), (folder / name).string()},
                       output) != 0)
            return "";
        return ReadFile(folder / name);
    }
    ~Materials() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const Materials& materials() {
    static Materials m;
    return m;
}

void Write(const fs::path& path, const std::string& bytes, unsigned mode) {
    fs::create_directories(path.parent_path());
    WriteFile(path, bytes);
    fs::permissions(path, fs::perms(mode));
}

// One run's folder and service.
struct Place {
    fs::path root;
    std::string service;
};

// An installation of the old programs with its license.
void LayOutInstallation(const fs::path& dir, bool real_server = false) {
    const Materials& m = materials();
    Write(dir / "RAVODU.EXE", real_server ? m.real_server_old : m.server_old, 0755);
    Write(dir / "server_data.sample", m.sample_old, 0644);
    // Two servers may run at once, each on a port of its own.
    int port = real_server ? FreeLoopbackPort() : 27000;
    Write(dir / "server_data", "HOST: localhost\nPORT: " + std::to_string(port) + "\n", 0640);
}

const char kOlderLicense[] = "HOST older\nPORT 27000\n";
const char kOldLicense[] = "HOST old\nPORT 27001\nFEATURE a\n";
const char kNewLicense[] = "HOST new\nPORT 27002\nFEATURE a\nFEATURE b\n";
const char kOldRequest[] = "An earlier request\n";
const char kOldArchive[] = "an earlier archive's bytes\n";

// What each operation needs, how to run it and what it may leave.
struct FileOperation {
    const char* name; // the operation of file_operation, or "vora-pack"
    enum { none, installed, running } service;
    std::vector<std::string> targets;
    std::function<void(const Place&)> lay_out;
    // What the run left that the targets do not show; "" when it is sound.
    std::function<std::string(const Place&, const Snapshot& fresh)> check;
    // Names a later run may leave beside what a run without faults leaves.
    std::function<bool(const std::string&)> also_left = [](const std::string&) { return false; };
};

// install/server_data.N: a numbered backup of the license.
bool IsLicenseBackup(const std::string& name) {
    const std::string stem = "install/server_data.";
    return name.size() > stem.size() && name.rfind(stem, 0) == 0 &&
           name.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

std::string CheckBackups(const Place& p, const Snapshot&) {
    for (const std::string& name : NamesUnder(p.root / "install")) {
        if (name.rfind("server_data.", 0) != 0 || name == "server_data.sample")
            continue;
        std::string bytes = ReadFile(p.root / "install" / name);
        if (bytes != kOlderLicense && bytes != kOldLicense)
            return "the backup " + name + " holds " + std::to_string(bytes.size()) +
                   " bytes that were never a license here";
    }
    if (ReadFile(p.root / "install/server_data.1") != kOlderLicense)
        return "the earlier backup server_data.1 was changed";
    return "";
}

// The service may point only at an installation all of whose files are new.
std::string CheckPointedAtWhole(const Place& p, const Snapshot& fresh,
                                const std::vector<std::string>& new_files) {
    std::optional<std::string> path = ServiceGetBinaryPath(p.service);
    if (!path || *path != (p.root / "new/RAVODU.EXE").string())
        return "";
    for (const std::string& f : new_files)
        if (!(StateOf(p.root / f) == fresh.at(f)))
            return "the service points at the new folder while " + f + " is incomplete";
    return "";
}

std::string CheckRunsAfterwards(const Place& p) {
    return ServiceQueryState(p.service) == kServiceStateRunning
               ? ""
               : "the service does not run after a later run";
}

const std::vector<std::string> kNewFolder = {"new/RAVODU.EXE", "new/server_data.sample",
                                             "new/README"};

std::vector<FileOperation> Operations() {
    auto payload = [](const Place& p, bool real_server = false) {
        const Materials& m = materials();
        Write(p.root / "setup", real_server ? m.real_payload : m.payload, 0755);
    };
    return {
        {"license-import",
         FileOperation::none,
         {"install/server_data"},
         [](const Place& p) {
             Write(p.root / "install/RAVODU.EXE", "a program\n", 0755);
             Write(p.root / "install/server_data", kOldLicense, 0640);
             Write(p.root / "install/server_data.1", kOlderLicense, 0640);
             Write(p.root / "new-license", kNewLicense, 0600);
         },
         CheckBackups,
         IsLicenseBackup},
        {"extract",
         FileOperation::none,
         {"target/RAVODU.EXE", "target/server_data.sample", "target/README"},
         [payload](const Place& p) {
             payload(p);
             LayOutInstallation(p.root / "target");
         },
         [](const Place&, const Snapshot&) { return std::string(); }},
        {"new-install", FileOperation::none, kNewFolder,
         [payload](const Place& p) {
             payload(p);
             fs::create_directories(p.root / "new");
         },
         [](const Place& p, const Snapshot& fresh) {
             return CheckPointedAtWhole(p, fresh, kNewFolder);
         }},
        {"new-install",
         FileOperation::installed,
         {"new/RAVODU.EXE", "new/server_data.sample", "new/README", "new/server_data",
          "install/server_data"},
         [payload](const Place& p) {
             payload(p);
             LayOutInstallation(p.root / "install");
             fs::create_directories(p.root / "new");
         },
         [](const Place& p, const Snapshot& fresh) {
             std::vector<std::string> whole = kNewFolder;
             whole.push_back("new/server_data");
             return CheckPointedAtWhole(p, fresh, whole);
         }},
        {"upgrade",
         FileOperation::installed,
         {"install/RAVODU.EXE", "install/server_data.sample", "install/README",
          "install/server_data"},
         [payload](const Place& p) {
             payload(p);
             LayOutInstallation(p.root / "install");
         },
         [](const Place&, const Snapshot&) { return std::string(); }},
        {"upgrade-restart",
         FileOperation::running,
         {"install/RAVODU.EXE", "install/server_data.sample", "install/README",
          "install/server_data"},
         [payload](const Place& p) {
             payload(p, true);
             LayOutInstallation(p.root / "install", true);
         },
         [](const Place&, const Snapshot&) { return std::string(); }},
        {"request-save",
         FileOperation::none,
         {"out/VORA_SERVER_INFO"},
         [](const Place& p) {
             Write(p.root / "bin/vora-license-info", "the program\n", 0755);
             // Stands in for the server: writes its information file where it is started.
             Write(p.root / "bin/RAVODU.EXE",
                   "#!/bin/sh\nprintf 'COMPANY: \\nHOSTNAME: stand-in\\n' > VORA_SERVER_INFO\n",
                   0755);
             fs::create_directories(p.root / "work");
             Write(p.root / "out/VORA_SERVER_INFO", kOldRequest, 0644);
         },
         [](const Place&, const Snapshot&) { return std::string(); }},
        {"vora-pack",
         FileOperation::none,
         {"out/archive"},
         [](const Place& p) {
             const Materials& m = materials();
             Write(p.root / "pack/a", m.sample_new, 0644);
             Write(p.root / "pack/spec",
                   "file a 0755 " + (p.root / "pack/a").string() +
                       "\ndir folder 0755\nfile folder/b 0644 " + (p.root / "pack/a").string() +
                       "\n",
                   0644);
             Write(p.root / "out/archive", kOldArchive, 0644);
         },
         [](const Place&, const Snapshot&) { return std::string(); }},
    };
}

std::string Title(const FileOperation& op) {
    std::string title = op.name;
    if (op.service == FileOperation::installed && title == "new-install")
        title += " beside a service";
    return title;
}

void PrintTo(const FileOperation& op, std::ostream* os) {
    *os << Title(op);
}

std::vector<std::string> Command(const FileOperation& op, const Place& p) {
    if (std::string(op.name) == "vora-pack")
        return {VORA_PACK_PATH, (p.root / "pack/spec").string(), (p.root / "out/archive").string()};
    return {VORA_FILE_OPERATION, op.name, p.root.string(), p.service};
}

std::atomic<int> places{0};

Place MakePlace(const FileOperation& op) {
    static const std::string prefix = UniqueServiceName("VORA Fault");
    Place p{MakeTempFolder("vora-fault-"), prefix + " " + std::to_string(++places)};
    op.lay_out(p);
    if (op.service != FileOperation::none) {
        ServiceInstallPath(p.service, (p.root / "install/RAVODU.EXE").string());
        if (op.service == FileOperation::running)
            ServiceStart(p.service);
    }
    return p;
}

void RemovePlace(const FileOperation& op, const Place& p) {
    if (op.service != FileOperation::none || std::string(op.name) == "new-install") {
        ServiceStop(p.service);
        ServiceUninstall(p.service);
    }
    std::error_code ec;
    fs::remove_all(p.root, ec);
}

// The state a run without faults ends in, and the calls it makes.
struct Reference {
    Snapshot before, after;
    std::set<std::string> left;
    std::vector<TracedCall> window;
    std::string problem;
};

Reference RunWithoutFaults(const FileOperation& op) {
    Reference r;
    Place p = MakePlace(op);
    r.before = Take(p.root, op.targets);
    std::vector<std::string> argv = TracingArgs(p.root / "trace");
    std::vector<std::string> command = Command(op, p);
    argv.insert(argv.end(), command.begin(), command.end());
    std::string output;
    int status = RunProgram(argv, output);
    r.window = CallsInWindow(ReadFile(p.root / "trace"));
    fs::remove(p.root / "trace");
    r.after = Take(p.root, op.targets);
    r.left = NamesUnder(p.root);
    if (status != 0)
        r.problem = "the run without faults ended with " + std::to_string(status) + ": " + output;
    else if (std::string extra = op.check(p, r.after); !extra.empty())
        r.problem = "the run without faults: " + extra;
    if (op.service == FileOperation::running && r.problem.empty())
        r.problem = CheckRunsAfterwards(p);
    RemovePlace(op, p);
    return r;
}

// What a target must hold once the operation is done: what a run without faults made of it, or
// for a file the operation keeps (a license beside the programs), what this place had.
FileState Finished(const Reference& ref, const Snapshot& mine, const std::string& target) {
    return ref.before.at(target) == ref.after.at(target) ? mine.at(target) : ref.after.at(target);
}

// The first target that is neither what it was nor what it becomes; "" when there is none.
std::string NeitherOldNorNew(const FileOperation& op, const Reference& ref, const Place& p,
                             const Snapshot& mine) {
    for (const std::string& t : op.targets) {
        FileState now = StateOf(p.root / t), done = Finished(ref, mine, t);
        if (!(now == mine.at(t)) && !(now == done))
            return t + " is neither the old file (" + Describe(mine.at(t)) + ") nor the new one (" +
                   Describe(done) + ") but " + Describe(now);
    }
    return "";
}

// Runs the operation again without faults: it must end as a run without faults ends, with
// nothing more beside its files; "" when it does.
std::string RunAgain(const FileOperation& op, const Reference& ref, const Place& p,
                     const Snapshot& mine) {
    ProgramRun again;
    again.argv = Command(op, p);
    const ProgramResult r = platform_run_program(again);
    if (!r.started)
        return std::string("a later run could not be started: ") + std::strerror(r.error);
    if (r.signal != 0)
        return "a later run was ended by signal " + std::to_string(r.signal) + ": " + r.output;
    if (r.exit_status != 0)
        return "a later run ended with " + std::to_string(r.exit_status) + ": " + r.output;
    for (const std::string& t : op.targets)
        if (!(StateOf(p.root / t) == Finished(ref, mine, t)))
            return "after a later run " + t + " is " + Describe(StateOf(p.root / t)) + ": " +
                   r.output;
    std::set<std::string> left = NamesUnder(p.root);
    std::vector<std::string> extra;
    std::set_difference(left.begin(), left.end(), ref.left.begin(), ref.left.end(),
                        std::back_inserter(extra));
    std::erase_if(extra, op.also_left);
    if (!extra.empty())
        return "a later run left " + extra.front() + " beside the files";
    return op.service == FileOperation::running ? CheckRunsAfterwards(p) : "";
}

// What is wrong after one run with a fault and a later run without; "" when all is sound.
std::string RunWithFault(const FileOperation& op, const Reference& ref, Fault fault,
                         const TracedCall& at, bool& took_place) {
    Place p = MakePlace(op);
    const Snapshot mine = Take(p.root, op.targets);
    const fs::path trace = p.root.string() + ".trace";
    std::vector<std::string> argv = FaultArgs(fault, at, trace);
    std::vector<std::string> command = Command(op, p);
    argv.insert(argv.end(), command.begin(), command.end());
    std::string output;
    RunProgram(argv, output);
    took_place = FaultTookPlace(fault, ReadFile(trace));
    fs::remove(trace);
    std::string problem = NeitherOldNorNew(op, ref, p, mine);
    if (problem.empty())
        problem = op.check(p, ref.after);
    if (problem.empty())
        problem = RunAgain(op, ref, p, mine);
    if (!problem.empty())
        problem = std::string(FaultName(fault)) + " at " + at.line + ": " + problem;
    RemovePlace(op, p);
    return problem;
}

// Runs every point of one fault, two at once; the problems found and the points that took.
struct FaultRound {
    std::vector<std::string> problems;
    int points = 0, took_place = 0;
};

FaultRound RunRound(const FileOperation& op, const Reference& ref, Fault fault) {
    const std::vector<TracedCall> points = FaultPoints(ref.window, fault);
    FaultRound round;
    round.points = static_cast<int>(points.size());
    std::mutex lock;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < points.size();) {
            bool took = false;
            std::string problem = RunWithFault(op, ref, fault, points[i], took);
            std::lock_guard<std::mutex> hold(lock);
            round.took_place += took ? 1 : 0;
            if (!problem.empty())
                round.problems.push_back(problem);
        }
    };
    std::thread second(work);
    work();
    second.join();
    return round;
}

struct FileOperationFaults : ::testing::TestWithParam<FileOperation> {
    void SetUp() override {
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        ASSERT_TRUE(fs::exists("/usr/bin/strace")) << "strace comes with scripts/install-deps";
        ASSERT_FALSE(materials().payload.empty() || materials().real_payload.empty())
            << "vora-pack did not pack the payload";
        setenv("VORA_SERVICE_MANAGER", "user", 1);
        // The desktop's file browser, which an extraction opens, does nothing here.
        static const fs::path opener = materials().folder / "bin";
        Write(opener / "xdg-open", "#!/bin/sh\nexit 0\n", 0755);
        setenv("PATH", (opener.string() + ":" + getenv("PATH")).c_str(), 1);
    }
};

TEST_P(FileOperationFaults, LeaveOldOrNewFilesAndALaterRunEndsAsIfNoneHadHappened) {
    const FileOperation& op = GetParam();
    Reference ref = RunWithoutFaults(op);
    ASSERT_EQ(ref.problem, "");
    for (const std::string& t : op.targets)
        ASSERT_TRUE(ref.before.at(t) != ref.after.at(t) || t.find("server_data") != t.npos)
            << t << " is the same before and after";
    for (Fault fault : {Fault::kill, Fault::no_space, Fault::io_error}) {
        FaultRound round = RunRound(op, ref, fault);
        std::printf("[ %s ] %s: %zu calls, %d injection points, %d of them reached, %zu "
                    "unsound\n",
                    Title(op).c_str(), FaultName(fault), ref.window.size(), round.points,
                    round.took_place, round.problems.size());
        EXPECT_GT(round.took_place, 0) << FaultName(fault);
        std::sort(round.problems.begin(), round.problems.end());
        for (size_t i = 0; i < round.problems.size() && i < 5; ++i)
            ADD_FAILURE() << Title(op) << ": " << round.problems[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Each, FileOperationFaults, ::testing::ValuesIn(Operations()),
                         [](const ::testing::TestParamInfo<FileOperation>& info) {
                             std::string name = Title(info.param);
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
                             return name;
                         });

} // namespace

// The power goes out right after an upgrade said it was done: what the disk holds then is the
// image of the file system as its device was last written, taken before the kernel writes back
// what it still caches. The journal commits only every five minutes and a rename over a file
// forces no write-back, so only what the upgrade synced itself is there.
struct PowerLoss : ::testing::Test {
    fs::path folder, mounted, image, copy;
    std::vector<fs::path> mounts;

    void SetUp() override {
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        if (geteuid() != 0 || !fs::exists("/dev/loop-control"))
            GTEST_SKIP() << "mounting a file system image needs root and loop devices";
        folder = MakeTempFolder("vora-power-loss-");
        mounted = folder / "mounted";
        image = folder / "ext4.img";
        copy = folder / "after-power-loss.img";
        fs::create_directories(mounted);
        setenv("VORA_SERVICE_MANAGER", "user", 1);
    }
    void TearDown() override {
        std::string output;
        for (auto m = mounts.rbegin(); m != mounts.rend(); ++m)
            RunProgram({"/usr/bin/umount", m->string()}, output);
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
    void Run(const std::vector<std::string>& argv) {
        std::string output;
        ASSERT_EQ(RunProgram(argv, output), 0) << argv[0] << ": " << output;
    }
    void Mount(const fs::path& file, const fs::path& at, const std::string& options) {
        Run({"/usr/bin/mount", "-t", "ext4", "-o", "loop," + options, file.string(), at.string()});
        mounts.push_back(at);
    }
};

TEST_F(PowerLoss, AnUpgradeThatSaidItWasDoneIsOnTheDisk) {
    const Materials& m = materials();
    ASSERT_FALSE(m.payload.empty());
    Run({"/usr/bin/truncate", "-s", "64M", image.string()});
    Run({"/usr/sbin/mkfs.ext4", "-q", "-F", image.string()});
    Mount(image, mounted, "noauto_da_alloc,commit=300");
    Place p{mounted, UniqueServiceName("VORA Power Loss")};
    Write(p.root / "setup", m.payload, 0755);
    LayOutInstallation(p.root / "install");
    Run({"/usr/bin/sync", "-f", p.root.string()});
    const std::vector<std::string> targets = {"install/RAVODU.EXE", "install/server_data.sample",
                                              "install/README", "install/server_data"};
    Snapshot before = Take(p.root, targets);
    ASSERT_EQ(ServiceInstallPath(p.service, (p.root / "install/RAVODU.EXE").string()),
              kServiceInstalled);

    std::string output;
    int status = RunProgram({VORA_FILE_OPERATION, "upgrade", p.root.string(), p.service}, output);
    Run({"/usr/bin/cp", "--sparse=always", image.string(), copy.string()});
    Snapshot done = Take(p.root, targets);
    ServiceUninstall(p.service);
    ASSERT_EQ(status, 0) << output;
    ASSERT_EQ(done.at("install/README").bytes, m.readme_new) << output;

    // What a machine starting again finds: the journal replayed, the file system sound.
    int fsck = RunProgram({"/usr/sbin/e2fsck", "-f", "-y", copy.string()}, output);
    EXPECT_TRUE(fsck == 0 || fsck == 1) << "e2fsck: " << fsck << "\n" << output;
    const fs::path after = folder / "after";
    fs::create_directories(after);
    Mount(copy, after, "ro");
    for (const std::string& t : targets) {
        FileState found = StateOf(after / t);
        EXPECT_TRUE(found == done.at(t))
            << t << ": " << Describe(found) << " where the upgrade left " << Describe(done.at(t))
            << (found == before.at(t) ? " (the old file)" : "");
    }
}
