// The service page's work that needs no service manager: the log, the path split, the state
// words and the launches.
#include "admin/service/service_log.h"
#include "admin/service/service_status.h"
#include "admin/service/service_utility_work.h"
#include "file_text.h"
#include "platform/last_error.h"
#include "service/service_control.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, removed with its contents afterwards; the log tests and
// NoProgramsTest build on it.
struct TempDir : ::testing::Test {
    fs::path root;
    void SetUp() override { root = MakeTempFolder("vora-service-page"); }
    void TearDown() override { fs::remove_all(root); }
    std::string write(const std::string& name, const std::string& text) {
        // Binary mode keeps \r and \n as given, so byte positions in the tests hold. The unnamed
        // stream closes at the end of the statement, so the file is complete before its path is
        // returned; a second write to the same name replaces the content.
        std::ofstream(root / name, std::ios::binary) << text;
        return (root / name).string();
    }
};

using ServiceLogTest = TempDir;

TEST_F(ServiceLogTest, LinesAreReadFromThePositionOnAndTrimmed) {
    std::string old_part = "old one\nold two\n";
    // One \r before the \n goes with it and a further one stays; an empty line counts as a line,
    // and so does a last one with no \n.
    std::string path = write("ravodu.log", old_part + "new\r\nbare cr\r\r\n\nlast without lf");
    EXPECT_EQ(ReadLogLines(path, old_part.size(), 20),
              (std::vector<std::string>{"new", "bare cr\r", "", "last without lf"}));
    // Position 4 lies just before "one" in "old one", and the limit of 1 ends the reading there.
    EXPECT_EQ(ReadLogLines(path, 4, 1), (std::vector<std::string>{"one"}))
        << "from the position, even within a line";
}

TEST_F(ServiceLogTest, ReadingStopsAtTheLimit) {
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += "line " + std::to_string(i) + "\n";
    std::vector<std::string> lines = ReadLogLines(write("ravodu.log", text), 0, 20);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front(), "line 1");
    EXPECT_EQ(lines.back(), "line 20");
}

TEST_F(ServiceLogTest, LongLinesComeInPieces) {
    // The 1500 characters come back as pieces of 1023 and 477. The \n then ends the second piece
    // and adds no empty line of its own.
    std::string path = write("ravodu.log", std::string(1500, 'x') + "\nnext\n");
    std::vector<std::string> lines = ReadLogLines(path, 0, 20);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(1023, 'x'));
    EXPECT_EQ(lines[1], std::string(477, 'x'));
    EXPECT_EQ(lines[2], "next");
}

TEST_F(ServiceLogTest, MissingLogHasNoSizeAndNoLines) {
    std::string missing = (root / "ravodu.log").string();
    EXPECT_EQ(LogFileSize(missing), 0u);
    EXPECT_TRUE(ReadLogLines(missing, 0, 20).empty());
    EXPECT_EQ(LogFileSize(write("ravodu.log", "12345\n")), 6u);
}

// The log is the service's user's to make: a FIFO in its place must not hold the reader (the
// page's Start reads it after a time-out, as root), nor a link lead it to another file.
TEST_F(ServiceLogTest, AFifoOrALinkInTheLogsPlaceIsNotRead) {
    const std::string secret = write("secret", "root's own line\n");
    const std::string log = (root / "ravodu.log").string();
    fs::create_symlink(secret, log);
    EXPECT_TRUE(ReadLogLines(log, 0, 20).empty()) << "read through the link";
    EXPECT_FALSE(LastLogLines(log, 20)) << "read through the link";
    // This removes the link and leaves its target; mkfifo would fail with EEXIST while the name is
    // still taken.
    fs::remove(log);
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    // With no writer, opening the FIFO to read would wait for ever.
    EXPECT_TRUE(ReadLogLines(log, 0, 20).empty());
    // A refused log gives no value, while an empty log gives a value holding no lines, so a caller
    // can tell the two apart.
    EXPECT_FALSE(LastLogLines(log, 20));
}

TEST_F(ServiceLogTest, TheLastLinesComeFromTheLogsEndOnly) {
    const struct {
        const char* what;
        std::string text;
        int max;
        std::vector<std::string> last;
    } cases[] = {
        {"a short log whole", "one\ntwo\nthree\n", 20, {"one", "two", "three"}},
        {"the newest lines", "one\ntwo\nthree\n", 2, {"two", "three"}},
        {"an empty log", "", 20, {}},
        {"a log longer than its end read",
         std::string(kLogTailBytes, 'x') + "\nnewest\n",
         1,
         {"newest"}},
    };
    for (const auto& c : cases) {
        std::optional<std::vector<std::string>> lines =
            LastLogLines(write("ravodu.log", c.text), c.max);
        ASSERT_TRUE(lines) << c.what;
        EXPECT_EQ(*lines, c.last) << c.what;
    }
    // Where the read begins inside the log, its first line may be cut: it is left out.
    std::optional<std::vector<std::string>> lines = LastLogLines(
        write("ravodu.log", "begun\n" + std::string(kLogTailBytes - 4, 'y') + "\n"), 1000);
    // The file is kLogTailBytes + 3 bytes long: 6 for "begun\n" and kLogTailBytes - 3 for the y's
    // and their \n. Its last kLogTailBytes bytes start at the "u" of "begun", so "un" is dropped
    // and the first line returned is a full piece of y's.
    ASSERT_TRUE(lines);
    ASSERT_FALSE(lines->empty());
    EXPECT_EQ(lines->front(), std::string(1023, 'y')) << "the cut first line was kept";
}

TEST(ServicePaths, LogLiesBesideTheExecutable) {
    EXPECT_EQ(ServiceLogPath("/opt/vora/RAVODU.EXE"), "/opt/vora/ravodu.log");
    EXPECT_EQ(ServiceLogPath("/RAVODU.EXE"), "/ravodu.log");
}

TEST(ServicePaths, BinaryPathSplitsAtItsLastSeparator) {
    struct Case {
        const char* path;
        const char* directory;
        const char* executable;
    } cases[] = {
        {"/opt/vora/RAVODU.EXE", "/opt/vora", "RAVODU.EXE"},
        {"/opt/vora dir/bin/", "/opt/vora dir/bin", ""},
        {"/RAVODU.EXE", "", "RAVODU.EXE"},
        {"RAVODU.EXE", "", "RAVODU.EXE"},
    };
    for (const Case& c : cases) {
        // The separator belongs to neither half. A path ending in one has an empty executable, and
        // a file in the root folder gives the same empty directory as a bare file name.
        InstalledPath split = SplitInstalledPath(c.path);
        EXPECT_EQ(split.directory, c.directory) << c.path;
        EXPECT_EQ(split.executable, c.executable) << c.path;
    }
}

TEST(ServiceStates, WordsOfTheStates) {
    const char* words[] = {"STOPPED",          "START PENDING", "STOP PENDING", "RUNNING",
                           "CONTINUE PENDING", "PAUSE PENDING", "PAUSED"};
    // The words are found by distance from kServiceStateStopped, so the states must have
    // consecutive values in the order of the list. A state added between them needs its word here,
    // or the index runs past the array.
    for (int state = kServiceStateStopped; state <= kServiceStatePaused; ++state)
        EXPECT_EQ(ServiceStateWord(state), words[state - kServiceStateStopped]);
}

TEST(ServiceStates, OtherStatesAreNotFoundWithTheLastError) {
    platform_set_error(5, "Unit vora-x.service not found.\n");
    EXPECT_EQ(ServiceStateWord(kServiceStateNoService),
              "NOT FOUND--Unit vora-x.service not found.");
    // "NOT FOUND--" takes 11 characters and 244 of the 400 follow, which makes 255, one short of
    // the 256.
    platform_set_error(5, std::string(400, 'e'));
    EXPECT_EQ(ServiceStateWord(0), "NOT FOUND--" + std::string(244, 'e'))
        << "the state line holds 256 characters";
}

// A PATH with neither xdg-open nor a terminal on it.
struct NoProgramsTest : TempDir {
    std::string saved_path;
    std::vector<PageMessage> shown;
    PageDialogs dialogs;
    void SetUp() override {
        TempDir::SetUp();
        saved_path = getenv("PATH");
        // The folder holds no programs, so one looked up by name is not found.
        setenv("PATH", root.c_str(), 1);
        unsetenv("VORA_SERVICE_CONSOLE");
        unsetenv("VORA_EVENT_VIEWER");
        dialogs.message = [this](const PageMessage& m) { shown.push_back(m); };
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        TempDir::TearDown();
    }
};

TEST_F(NoProgramsTest, FailedLaunchesAreWorded) {
    struct Case {
        const char* button;
        const char* document;
    } cases[] = {{"Open Windows SCM", "services.msc"}, {"Open Windows Event Log", "eventvwr.msc"}};
    for (const Case& c : cases) {
        shown.clear();
        RunServiceUtility(c.button, dialogs);
        ASSERT_EQ(shown.size(), 1u) << c.button;
        EXPECT_EQ(shown[0].title, std::string("OPEN FAILED FOR ") + c.document);
        // The second line is the text LaunchErrorText gives for code 2.
        EXPECT_EQ(shown[0].lines,
                  (std::vector<std::string>{std::string(c.button) + ": ShellExecute failed for " +
                                                c.document,
                                            "Cannot find specified file."}));
    }
}

// The consoles follow the service layer: its manager and the page's service.
TEST_F(NoProgramsTest, ConsolesAreToldTheManagerAndTheUnit) {
    const char* saved = getenv("VORA_SERVICE_MANAGER");
    // The value is copied because setenv below may overwrite or free the text getenv pointed to;
    // afterwards saved just tells whether the variable was set.
    const std::string saved_manager = saved ? saved : "";
    const fs::path out = root / "console.txt";
    // echo is built into the shell, so it works with this PATH. >> adds a line on each round,
    // which is why the checks look at the end of the file.
    setenv("VORA_SERVICE_CONSOLE", ("echo \"$1 $2\" >> '" + out.string() + "'").c_str(), 1);
    for (const char* manager : {"user", "system"}) {
        setenv("VORA_SERVICE_MANAGER", manager, 1);
        // The service name turns into a unit name in lower case with hyphens for blanks: "VORA
        // Test 7" becomes vora-test-7.service.
        RunServiceUtility("Open Windows SCM", dialogs, "VORA Test 7");
        std::string expected = std::string("--") + manager + " vora-test-7.service\n";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The console may write after RunServiceUtility has returned, so the file is polled for up
        // to 20 seconds.
        while (!ReadFile(out).ends_with(expected) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(ReadFile(out).ends_with(expected)) << ReadFile(out);
    }
    EXPECT_TRUE(shown.empty());
    unsetenv("VORA_SERVICE_CONSOLE");
    if (saved)
        setenv("VORA_SERVICE_MANAGER", saved_manager.c_str(), 1);
    else
        unsetenv("VORA_SERVICE_MANAGER");
}

TEST_F(NoProgramsTest, OtherButtonsDoNothing) {
    RunServiceUtility("Open RAVODU Logs", dialogs);
    RunServiceUtility("", dialogs);
    // A launch that failed on this PATH would have left a message, as FailedLaunchesAreWorded
    // shows.
    EXPECT_TRUE(shown.empty());
}

} // namespace
