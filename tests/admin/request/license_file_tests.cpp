#include "admin/request/license_file.h"

#include "file_size_limit.h"
#include "page_test_util.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// An installation directory with the service's binary in it.
struct LicenseFile : ::testing::Test {
    ScratchDir install;
    FakeDialogs fake;
    std::string license = install.path("server_data");

    std::optional<Lines> press(const std::string& action,
                               std::optional<std::string> clipboard = std::nullopt) {
        return OnLicenseFileAction({action, install.path("RAVODU.EXE"), std::move(clipboard), {}},
                                   fake.dialogs())
            .shown;
    }
    Lines message(size_t i) const {
        Lines all{fake.messages.at(i).title};
        all.insert(all.end(), fake.messages[i].lines.begin(), fake.messages[i].lines.end());
        return all;
    }
};

} // namespace

TEST(LicenseInstallDir, CutsAtTheLastSeparator) {
    EXPECT_EQ(LicenseInstallDir("/opt/vora/RAVODU.EXE"), "/opt/vora");
    EXPECT_EQ(LicenseInstallDir("/opt/vora/"), "/opt/vora");
    EXPECT_EQ(LicenseInstallDir("/RAVODU.EXE"), "");
}

TEST(SplitLicenseText, LineEnds) {
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"HOST a\r\nPORT 1\r\n", {"HOST a", "PORT 1"}},
        {"HOST a\nPORT 1", {"HOST a", "PORT 1"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\n", {"a\rb"}},
        {"\n", {""}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitLicenseText(c.text), c.lines) << c.text;
}

TEST_F(LicenseFile, WithoutTheServiceEveryButtonOnlyTells) {
    for (const char* action : {"View Existing", "Import License File", "Import Clipboard"}) {
        FakeDialogs f;
        EXPECT_FALSE(
            OnLicenseFileAction({action, std::nullopt, "HOST a\n", {}}, f.dialogs()).shown);
        ASSERT_EQ(f.messages.size(), 1u) << action;
        EXPECT_EQ(f.messages[0].title, "LICENSE FILE");
        EXPECT_EQ(f.messages[0].lines, (Lines{"You must install the RAVODU License Service",
                                              "Before using this feature"}));
        EXPECT_TRUE(f.file_prompts.empty());
    }
    EXPECT_TRUE(fs::is_empty(install.root));
}

TEST_F(LicenseFile, ViewShowsTheFileAndWritesNothing) {
    write_text(license, "HOST a\r\nPORT 1\n[FEATURE] x");
    auto shown = press("View Existing");
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, (Lines{"**** CURRENT LICENSE FILE: " + license + " ****", "", "HOST a",
                             "PORT 1", "[FEATURE] x"}));
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(read_text(license), "HOST a\r\nPORT 1\n[FEATURE] x");
}

TEST_F(LicenseFile, ViewWithoutALicenseFileTellsWhy) {
    EXPECT_FALSE(press("View Existing"));
    EXPECT_EQ(message(0),
              (Lines{"VIEW FILE", "Cannot open 'server_data' in installation directory:",
                     install.root.string(), "No such file or directory"}));
}

TEST_F(LicenseFile, EmptyClipboardAndUnknownButton) {
    for (std::optional<std::string> clip :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        FakeDialogs f;
        EXPECT_FALSE(OnLicenseFileAction({"Import Clipboard", install.path("RAVODU.EXE"), clip, {}},
                                         f.dialogs())
                         .shown);
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_EQ(f.messages[0].title, "IMPORT CLIPBOARD");
        EXPECT_EQ(f.messages[0].lines, Lines{"Clipboard is Empty."});
    }
    EXPECT_FALSE(press("Something Else", "HOST a\n"));
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_TRUE(fs::is_empty(install.root));
}

TEST_F(LicenseFile, ClipboardIntoAnInstallationWithoutLicense) {
    auto shown = press("Import Clipboard", "HOST a\r\nPORT 1\r\n[FEATURE] x");
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, (Lines{"*** IMPORT FILE: Clipboard", "*** EXPORT FILE: " + license, "",
                             "HOST a", "PORT 1", "[FEATURE] x"}));
    EXPECT_TRUE(fake.questions.empty());
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(message(0), (Lines{"IMPORT LICENSE", "Creating new license file:", license}));
    // Line feeds only, the last line kept, and none of the three heading items.
    EXPECT_EQ(read_text(license), "HOST a\nPORT 1\n[FEATURE] x\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(install.root), {}), 1);
}

TEST_F(LicenseFile, QuestionNamesTheFirstFreeBackupAndNoChangesNothing) {
    write_text(license, "OLD\n");
    write_text(license + ".1", "OLDER\n");
    fake.answers = {false};
    EXPECT_TRUE(press("Import Clipboard", "NEW\n"));
    ASSERT_EQ(fake.questions.size(), 1u);
    EXPECT_EQ(fake.questions[0].title, "MODIFY LICENSE FILE");
    EXPECT_EQ(fake.questions[0].lines, (Lines{"Confirm move of", license, "to", license + ".2"}));
    EXPECT_EQ(message(0), (Lines{"IMPORT LICENSE FILE", "Operation Cancelled!"}));
    EXPECT_EQ(read_text(license), "OLD\n");
    EXPECT_EQ(read_text(license + ".1"), "OLDER\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(install.root), {}), 2);
}

TEST_F(LicenseFile, YesKeepsTheOldFileAsBackup) {
    write_text(license, "OLD\n");
    fs::permissions(license,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fake.answers = {true};
    EXPECT_TRUE(press("Import Clipboard", "NEW\n"));
    EXPECT_EQ(message(0), (Lines{"IMPORT LICENSE", "Writing New License data to:", license,
                                 "Previous file saved to", license + ".1"}));
    EXPECT_EQ(read_text(license), "NEW\n");
    EXPECT_EQ(read_text(license + ".1"), "OLD\n");
    EXPECT_EQ(fs::status(license).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(install.root), {}), 2);
}

TEST_F(LicenseFile, RefusesWhenNoBackupNameIsFree) {
    write_text(license, "OLD\n");
    for (int n = 1; n <= 999; ++n)
        write_text(license + "." + std::to_string(n), "");
    EXPECT_TRUE(press("Import Clipboard", "NEW\n"));
    EXPECT_TRUE(fake.questions.empty());
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].title, "IMPORT LICENSE");
    EXPECT_EQ(fake.messages[0].lines.at(0), "No backup name is free for");
    EXPECT_EQ(read_text(license), "OLD\n");
    EXPECT_EQ(read_text(license + ".999"), "");
}

TEST_F(LicenseFile, ImportsAChosenFile) {
    ScratchDir elsewhere;
    std::string chosen = elsewhere.path("server_data.vendor");
    write_text(chosen, "HOST b\r\nPORT 2\r\n");
    fake.files = {chosen};
    auto shown = press("Import License File");
    ASSERT_TRUE(shown);
    ASSERT_EQ(fake.file_prompts.size(), 1u);
    EXPECT_EQ(fake.file_prompts[0],
              (Lines{"Browse for server_data license file", install.root.string(),
                     "license file (server_data*.*)|server_data*.*|Any (*.*)|*.*"}));
    EXPECT_EQ(*shown, (Lines{"*** IMPORT FILE: " + chosen, "*** EXPORT FILE: " + license, "",
                             "HOST b", "PORT 2"}));
    EXPECT_EQ(read_text(license), "HOST b\nPORT 2\n");
}

TEST_F(LicenseFile, ChosenFileCancelledOrUnreadable) {
    fake.files = {std::nullopt, install.path("missing")};
    EXPECT_FALSE(press("Import License File"));
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_FALSE(press("Import License File"));
    EXPECT_EQ(message(0), (Lines{"VIEW FILE", "Cannot import file", "No such file or directory"}));
    EXPECT_TRUE(fs::is_empty(install.root));
}

// Writes past a few bytes fail (as they would on a full disk), also for root.
struct FailingWrites : LicenseFile {
    std::optional<FileSizeLimit> full;
    void SetUp() override {
        write_text(license, "OLD LICENSE\n");
        full.emplace(16);
    }
    void TearDown() override { full.reset(); }
};

TEST_F(FailingWrites, LeaveThePreviousFileUnderItsOwnName) {
    fake.answers = {true};
    EXPECT_TRUE(press("Import Clipboard", std::string(100, 'x') + "\n"));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(message(0), (Lines{"IMPORT FILE", "Cannot open license file for writing:", license,
                                 "File too large"}));
    EXPECT_EQ(read_text(license), "OLD LICENSE\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(install.root), {}), 1);
}

TEST_F(FailingWrites, CreateNothingWhereThereWasNoLicense) {
    fs::remove(license);
    EXPECT_TRUE(press("Import Clipboard", std::string(100, 'x') + "\n"));
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[1].title, "IMPORT FILE");
    EXPECT_TRUE(fs::is_empty(install.root));
}

// The list shows what an import will write while the backup question is open.
TEST_F(LicenseFile, ShowsTheNewItemsBeforeAskingAndOnlyThen) {
    write_text(license, "OLD\n");
    std::vector<Lines> shown;
    size_t questions_when_shown = 99;
    LicenseFileInput in{"Import Clipboard", install.path("RAVODU.EXE"), "NEW\n", {}};
    in.show = [&](const Lines& lines) {
        shown.push_back(lines);
        questions_when_shown = fake.questions.size();
    };
    fake.answers = {false};
    std::optional<Lines> result = OnLicenseFileAction(in, fake.dialogs()).shown;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(questions_when_shown, 0u);
    EXPECT_EQ(shown[0], result);

    shown.clear();
    in.action = "View Existing";
    EXPECT_EQ(OnLicenseFileAction(in, fake.dialogs()).shown,
              (Lines{"**** CURRENT LICENSE FILE: " + license + " ****", "", "OLD"}));
    EXPECT_EQ(shown.size(), 1u);

    shown.clear();
    in.clipboard.reset();
    in.action = "Import Clipboard";
    EXPECT_FALSE(OnLicenseFileAction(in, fake.dialogs()).shown);
    EXPECT_TRUE(shown.empty()) << "the list keeps what it shows";
}

namespace {

// A second process that reads the license over and over, as a starting service would, until
// it is told to stop. It exits with 1 the moment the file is missing and with 2 when it holds
// anything but one of the whole licenses; it writes a byte for every whole read.
class LicenseReader {
  public:
    LicenseReader(const std::string& path, std::vector<std::string> whole) {
        int reads[2], stop[2];
        if (pipe2(reads, O_CLOEXEC) != 0 || pipe2(stop, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(reads[0]);
            close(stop[1]);
            fcntl(reads[1], F_SETFL, O_NONBLOCK);
            Run(path, whole, reads[1], stop[0]);
        }
        close(reads[1]);
        close(stop[0]);
        reads_ = reads[0];
        stop_ = stop[1];
    }
    ~LicenseReader() {
        if (pid_ > 0)
            Finish();
    }
    // Waits until the reader has read the file whole n more times.
    bool ReadsMore(int n) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (n > 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{reads_, POLLIN, 0};
            char buf[64];
            if (poll(&p, 1, 100) <= 0)
                continue;
            ssize_t got = read(reads_, buf, sizeof buf);
            if (got <= 0)
                return false; // it ended: it saw a gap
            n -= static_cast<int>(got);
        }
        return n <= 0;
    }
    // Stops the reader; its exit status (0: every read found a whole license).
    int Finish() {
        close(stop_);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(reads_); // only now: the reader may still be writing its last byte
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    [[noreturn]] static void Run(const std::string& path, const std::vector<std::string>& whole,
                                 int reads, int stop) {
        char buf[256];
        for (;;) {
            pollfd p{stop, POLLIN, 0};
            if (poll(&p, 1, 0) > 0)
                _exit(0);
            int fd = open(path.c_str(), O_RDONLY);
            if (fd < 0)
                _exit(1);
            ssize_t got = read(fd, buf, sizeof buf);
            close(fd);
            bool known = false;
            for (const std::string& w : whole)
                known = known || (got == static_cast<ssize_t>(w.size()) &&
                                  std::memcmp(buf, w.data(), w.size()) == 0);
            if (!known)
                _exit(2);
            ssize_t ignored = write(reads, "r", 1);
            (void)ignored;
        }
    }

    pid_t pid_ = -1;
    int reads_ = -1, stop_ = -1;
};

} // namespace

// Every step of a replacement leaves a whole license under its name: before the question, while
// it is open, while the closing box is up, and between them.
TEST_F(LicenseFile, ThereIsAWholeLicenseAtEveryStepOfAReplacement) {
    const std::string first = "HOST a\nPORT 1\n", second = "HOST b\nPORT 2\nFEATURE x\n";
    write_text(license, first);
    LicenseReader reader(license, {first, second});
    ASSERT_TRUE(reader.ReadsMore(3));
    PageDialogs dialogs = fake.dialogs();
    int boxes = 0;
    auto record_message = dialogs.message;
    dialogs.message = [&](const PageMessage& m) {
        ++boxes;
        EXPECT_TRUE(reader.ReadsMore(3)) << "while the box is up: " << m.title;
        record_message(m);
    };
    auto answer = dialogs.question;
    dialogs.question = [&](const PageMessage& m) {
        EXPECT_TRUE(reader.ReadsMore(3)) << "while the question is open";
        return answer(m);
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const std::string& next = i % 2 == 0 ? second : first;
        fake.answers = {true};
        EXPECT_TRUE(
            OnLicenseFileAction({"Import Clipboard", install.path("RAVODU.EXE"), next, {}}, dialogs)
                .shown);
        EXPECT_TRUE(reader.ReadsMore(3));
        EXPECT_EQ(read_text(license), next);
        EXPECT_EQ(read_text(license + "." + std::to_string(i + 1)), i % 2 == 0 ? first : second);
    }
    EXPECT_EQ(boxes, 6);
    EXPECT_EQ(reader.Finish(), 0) << "1: the license was missing, 2: it was incomplete";
}

// What an account that may write the installation (a member of the license administrators)
// can plant there for root's next import, tried with the account's own rights. The victim is a
// program only root may change, as /usr/bin/passwd is.
struct LicenseAttacks : LicenseFile {
    ScratchDir system;
    std::string victim = system.path("passwd");
    const std::string victim_bytes = "#!/bin/sh\necho the real program\n";
    const unsigned victim_mode = RunsAsRoot() ? 04755 : 0755;

    void SetUp() override {
        write_text(victim, victim_bytes);
        fs::permissions(victim, fs::perms(victim_mode));
        // The installation is the member's to write, as the shared folder is.
        if (RunsAsRoot()) {
            ASSERT_EQ(chown(install.root.c_str(), UnusedUserId(), UnusedUserId()), 0);
        }
    }
    // Runs what the member does and waits for it.
    void as_member(int (*body)(void*), void* arg) {
        ASSERT_EQ(FinishChild(StartAsUnusedUser(body, arg), 30), 0);
    }
    void expect_victim_untouched() {
        EXPECT_EQ(read_text(victim), victim_bytes);
        EXPECT_EQ(static_cast<unsigned>(fs::status(victim).permissions()), victim_mode);
    }
    // What the importing account wrote under the license's name is data, never a program; a
    // file of the member's own (an import that was refused) is no more than he had before.
    void expect_license_is_data() {
        struct stat st;
        ASSERT_EQ(lstat(license.c_str(), &st), 0);
        if (S_ISREG(st.st_mode) && RunsAsRoot() && st.st_uid != UnusedUserId()) {
            EXPECT_EQ(st.st_mode & 07111, 0u) << std::oct << st.st_mode;
        }
    }
};

struct Plant {
    std::string target, at;
    unsigned mode = 0; // for a file of the member's own at `at`, else a link to target
};

int plant(void* arg) {
    const Plant& p = *static_cast<Plant*>(arg);
    if (p.mode == 0)
        return symlink(p.target.c_str(), p.at.c_str()) == 0 ? 0 : 1;
    int fd = open(p.at.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    bool ok = fd >= 0 && write(fd, "HOST old\n", 9) == 9 && fchmod(fd, p.mode) == 0;
    if (fd >= 0)
        close(fd);
    return ok ? 0 : 1;
}

TEST_F(LicenseAttacks, ALicenseLinkedToAProgramIsRefused) {
    Plant link{victim, license};
    as_member(plant, &link);
    fake.answers = {true};
    EXPECT_TRUE(press("Import Clipboard", "#!/bin/sh\nid\n"));
    ASSERT_FALSE(fake.messages.empty());
    EXPECT_EQ(message(0), (Lines{"IMPORT FILE", "Cannot open license file for writing:", license,
                                 "Is a symbolic link, which is not followed"}));
    expect_victim_untouched();
    EXPECT_TRUE(fs::is_symlink(license));
}

TEST_F(LicenseAttacks, SetIdAndExecuteBitsOfTheOldLicenseAreNotKept) {
    Plant own{"", license, 06777};
    as_member(plant, &own);
    fake.answers = {true};
    EXPECT_TRUE(press("Import Clipboard", "#!/bin/sh\nid\n"));
    EXPECT_EQ(read_text(license), "#!/bin/sh\nid\n");
    expect_license_is_data();
    EXPECT_EQ(static_cast<unsigned>(fs::status(license).permissions()), 0666u)
        << "read and written by whoever could before";
}

// The member swaps a link to the victim in for every file that appears beside the license
// while root imports, until root is done.
struct Swapper {
    std::string dir, victim;
    int done = -1;  // read end of a pipe that root closes when the import is over
    int ready = -1; // write end of a pipe that says when the folder is watched
    int done_writer = -1;
};

int swap_links_in(void* arg) {
    const Swapper& s = *static_cast<Swapper*>(arg);
    close(s.done_writer);
    int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, s.dir.c_str(), IN_CREATE) < 0) {
        std::perror("inotify");
        return 1;
    }
    if (write(s.ready, "w", 1) != 1)
        return 1;
    close(s.ready);
    pollfd fds[2] = {{watch, POLLIN, 0}, {s.done, POLLIN, 0}};
    alignas(inotify_event) char buf[4096];
    while (poll(fds, 2, 20000) > 0 && !(fds[1].revents & (POLLIN | POLLHUP))) {
        ssize_t n = read(watch, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
            auto* e = reinterpret_cast<inotify_event*>(buf + at);
            std::string name = e->len ? e->name : "";
            if (name.starts_with(".server_data")) {
                std::string path = s.dir + "/" + name;
                unlink(path.c_str());
                symlink(s.victim.c_str(), path.c_str());
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return 0;
}

TEST_F(LicenseAttacks, ALinkSwappedInForTheNewFileNeverChangesItsTarget) {
    Plant own{"", license, 06777};
    as_member(plant, &own);
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Swapper s{install.root.string(), victim, done[0], ready[1], done[1]};
    pid_t swapper = StartAsUnusedUser(swap_links_in, &s);
    close(ready[1]);
    char word[16] = {};
    ASSERT_GT(read(ready[0], word, sizeof word - 1), 0) << "the member watches the folder";
    // The window between the new file's creation and its rename is short: many imports give
    // the member many chances to win it.
    for (int i = 0;
         i < 200 && static_cast<unsigned>(fs::status(victim).permissions()) == victim_mode; ++i) {
        // Where the member's link won the last rename, the license is his link (he may write
        // the license anyway); he puts his own file back for this round.
        if (fs::is_symlink(license)) {
            fs::remove(license);
            as_member(plant, &own);
        }
        fake.answers = {true};
        press("Import Clipboard", "#!/bin/sh\nid\n");
    }
    close(done[1]);
    EXPECT_EQ(FinishChild(swapper, 30), 0);
    close(done[0]);
    close(ready[0]);
    expect_victim_untouched();
    expect_license_is_data();
}

// A FIFO under the license's name would hold the window for good.
TEST_F(LicenseAttacks, AFifoIsNeverOpenedToWait) {
    ASSERT_EQ(mkfifo(license.c_str(), 0666), 0);
    std::atomic<bool> over{false};
    // Lets a reader that blocks go again, so that a fault fails the test instead of hanging it.
    std::thread release([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!over && std::chrono::steady_clock::now() < deadline) {
            int fd = open(license.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::optional<Lines> shown = press("View Existing");
    over = true;
    release.join();
    EXPECT_FALSE(shown);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(message(0),
              (Lines{"VIEW FILE", "Cannot open 'server_data' in installation directory:",
                     install.root.string(), "Is not a regular file"}));
}

// A link to a file only root may read, offered as a backup to import from: its bytes would
// become a license that every reader of the license can read.
TEST_F(LicenseAttacks, AChosenLinkIsNotImported) {
    write_text(license, "HOST old\n");
    write_text(system.path("shadow"), "root:secret\n");
    fs::permissions(system.path("shadow"), fs::perms::owner_read);
    Plant link{system.path("shadow"), install.path("server_data.1")};
    as_member(plant, &link);
    fake.files = {install.path("server_data.1")};
    fake.answers = {true};
    EXPECT_FALSE(press("Import License File"));
    EXPECT_EQ(message(0), (Lines{"VIEW FILE", "Cannot import file",
                                 "Is a symbolic link, which is not followed"}));
    EXPECT_EQ(read_text(license), "HOST old\n");
}

// What each import gives the faces and the audit record: done, refused by the answer, or
// failed, with the title of the box that ended it; a license that is not text is never written.
TEST_F(LicenseFile, EveryImportEndsWithItsOutcome) {
    struct Case {
        const char* name;
        std::optional<std::string> existing; // the license before the import
        std::string text;                    // what is imported
        std::deque<bool> answers;
        AuditResult result;
        std::string title;
        std::string backup; // the backup made
    } cases[] = {
        {"new", std::nullopt, "NEW\n", {}, AuditResult::Done, "", ""},
        {"backed up", "OLD\n", "NEW\n", {true}, AuditResult::Done, "", "server_data.1"},
        {"answered no", "OLD\n", "NEW\n", {false}, AuditResult::Refused, "IMPORT LICENSE FILE", ""},
        {"a NUL byte",
         "OLD\n",
         std::string("HOST a\n\0\n", 9),
         {},
         AuditResult::Failed,
         "VIEW FILE",
         ""},
        {"an escape", "OLD\n", "HOST \x1b[2Ja\n", {}, AuditResult::Failed, "VIEW FILE", ""},
        {"empty", std::nullopt, "", {}, AuditResult::Done, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string lic = dir.path("server_data");
        if (c.existing)
            write_text(lic, *c.existing);
        write_text(dir.path("import"), c.text);
        FakeDialogs f;
        f.files.push_back(dir.path("import"));
        f.answers = c.answers;
        LicenseFileResult r = OnLicenseFileAction(
            {"Import License File", dir.path("RAVODU.EXE"), {}, {}}, f.dialogs());
        EXPECT_EQ(r.outcome.result, c.result);
        EXPECT_EQ(r.outcome.title, c.title);
        EXPECT_EQ(r.license, lic);
        EXPECT_EQ(r.backup, c.backup.empty() ? "" : dir.path(c.backup));
        if (c.result == AuditResult::Done) {
            EXPECT_EQ(read_text(lic), c.text);
        } else {
            EXPECT_EQ(present(lic) ? std::optional(read_text(lic)) : std::nullopt, c.existing);
            EXPECT_FALSE(present(dir.path("server_data.1")));
        }
        if (c.title == "VIEW FILE") {
            EXPECT_EQ(f.messages.back().lines,
                      (Lines{"Cannot import file", dir.path("import"),
                             "It is not text: it holds a NUL byte or a control character."}));
        }
    }
}

TEST_F(LicenseFile, ClipboardThatIsNotTextIsRefusedUnwritten) {
    write_text(license, "OLD\n");
    EXPECT_FALSE(press("Import Clipboard", std::string("HOST a\n\0", 8)));
    EXPECT_EQ(read_text(license), "OLD\n");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(message(0), (Lines{"IMPORT CLIPBOARD", "Clipboard does not hold a license:",
                                 "It is not text: it holds a NUL byte or a control character."}));
    EXPECT_TRUE(fake.questions.empty());
}

TEST(LicenseBackups, ListsTheNumberedRegularFilesInOrder) {
    ScratchDir dir;
    write_text(dir.path("server_data"), "NOW\n");
    write_text(dir.path("server_data.2"), "TWO\n");
    write_text(dir.path("server_data.10"), "TEN TEN\n");
    write_text(dir.path("server_data.x"), "not a backup\n");
    write_text(dir.path("server_data.1000"), "beyond the names\n");
    fs::create_symlink("server_data", dir.path("server_data.3"));
    fs::create_directory(dir.path("server_data.4"));
    std::vector<LicenseBackup> backups = ListLicenseBackups(dir.root.string());
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].number, 2);
    EXPECT_EQ(backups[0].path, dir.path("server_data.2"));
    EXPECT_EQ(backups[0].size, 4u);
    EXPECT_EQ(backups[1].number, 10);
    EXPECT_EQ(backups[1].size, 8u);
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    EXPECT_LE(std::abs(backups[1].mtime - now), 600);
}
