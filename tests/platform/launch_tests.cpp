/*
 * Checks the launching of programs, documents and service consoles, with small shell scripts in
 * place of the real tools. The fixture puts its own bin folder first on PATH, each script writes
 * what it was given to a file, and the test waits for that file. Results follow the ShellExecute
 * convention: a value above 32 is success, and smaller ones are error codes. The last test covers
 * children that are waited for and ended, where the process id comes back to the caller.
 */
#include "platform/launch.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A private folder with a bin/ that stands first on PATH, for fake xdg-open and terminals.
struct LaunchTest : ::testing::Test {
    fs::path root;
    // The PATH from before the test, put back in TearDown so that later tests find the real tools.
    std::string saved_path;

    void SetUp() override {
        root = MakeTempFolder("vora-launch");
        fs::create_directory(root / "bin");
        saved_path = getenv("PATH");
        setenv("PATH", ((root / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        // A setting from the user's own environment would take the place of the default that some
        // tests look for.
        unsetenv("VORA_SERVICE_CONSOLE");
        unsetenv("VORA_EVENT_VIEWER");
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        fs::remove_all(root);
    }

    // Writes a shell script and makes it executable for its owner, without which it could not be
    // launched. The body is shell text, so paths placed in it are parsed by the shell.
    void script(const fs::path& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    // The launched program runs detached: wait for what it writes, with a deadline.
    std::string wait_for(const fs::path& file) {
        // Gives back the file's text once it holds a full line. After 20 seconds it gives a fixed
        // text instead, which then shows up in the failed comparison.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(file)) {
                std::ifstream in(file);
                std::stringstream text;
                text << in.rdbuf();
                // The shell creates the file before echo writes to it, so its existence alone is
                // not enough; the newline marks a finished line.
                if (text.str().find('\n') != std::string::npos)
                    return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(nothing written)";
    }
};

} // namespace

TEST_F(LaunchTest, RunsAProgramInItsDirectoryWithParameters) {
    fs::create_directory(root / "work");
    // The relative out.txt shows that the program really runs in the work folder, and pwd says so
    // again. The parameters hold two spaces, and "info extra" in the output shows that they arrive
    // as separate words, not as one string.
    script(root / "server", "echo \"$(pwd) $*\" > out.txt");
    intptr_t r = platform_launch((root / "server").string(), "info  extra",
                                 (root / "work").string(), LaunchShow::Hidden);
    EXPECT_GT(r, 32);
    EXPECT_EQ(wait_for(root / "work" / "out.txt"), (root / "work").string() + " info extra\n");
}

TEST_F(LaunchTest, OpensDocumentsAndFoldersThroughXdgOpen) {
    // The fake xdg-open writes down its arguments, so the test sees exactly the path handed over.
    script(root / "bin" / "xdg-open", "echo \"$*\" > " + (root / "opened.txt").string());
    std::ofstream(root / "log.txt") << "x\n";
    EXPECT_GT(platform_launch((root / "log.txt").string(), "", "", LaunchShow::Normal), 32);
    EXPECT_EQ(wait_for(root / "opened.txt"), (root / "log.txt").string() + "\n");
}

TEST_F(LaunchTest, ConsoleDocumentsRunTheirSetting) {
    struct Case {
        const char* document;
        const char* setting;
    } cases[] = {{"services.msc", "VORA_SERVICE_CONSOLE"}, {"eventvwr.msc", "VORA_EVENT_VIEWER"}};
    for (const Case& c : cases) {
        fs::path out = root / (std::string(c.document) + ".txt");
        // The value is a piece of shell with a redirection, so it works only if the setting is run
        // by a shell and not as a program name.
        setenv(c.setting, ("echo shown > '" + out.string() + "'").c_str(), 1);
        EXPECT_GT(platform_launch(c.document, "", "", LaunchShow::Normal), 32) << c.document;
        EXPECT_EQ(wait_for(out), "shown\n") << c.document;
    }
}

// The params name the manager and the unit: a setting gets them as $1 and $2, the default
// terminal shows that unit of that manager.
TEST_F(LaunchTest, ConsoleDocumentsShowTheUnitTheyAreGiven) {
    const std::string params = "--user vora-x.service";
    // The bar between $1 and $2 shows where the words were split; both in one argument would give
    // "--user vora-x.service|".
    setenv("VORA_SERVICE_CONSOLE",
           ("echo \"$1|$2\" > '" + (root / "set.txt").string() + "'").c_str(), 1);
    EXPECT_GT(platform_launch("services.msc", params, "", LaunchShow::Normal), 32);
    EXPECT_EQ(wait_for(root / "set.txt"), "--user|vora-x.service\n");
    // With the setting gone, the cases below reach the default terminal.
    unsetenv("VORA_SERVICE_CONSOLE");

    const std::pair<const char*, const char*> cases[] = {
        {"services.msc", "systemctl '--user' status 'vora-x.service' --no-pager;"},
        {"eventvwr.msc", "journalctl '--user' -u 'vora-x.service' --no-pager;"},
    };
    for (auto [document, shown] : cases) {
        fs::path out = root / (std::string(document) + ".txt");
        // The fake terminal prints its first argument, -e, and its fourth, the command text to run
        // inside the terminal.
        script(root / "bin" / "x-terminal-emulator", "echo \"$1 $4\" > '" + out.string() + "'");
        EXPECT_GT(platform_launch(document, params, "", LaunchShow::Normal), 32) << document;
        // rfind with position 0 asks whether the output begins with the expected text; what
        // follows the semicolon is left open.
        EXPECT_EQ(wait_for(out).rfind(std::string("-e ") + shown, 0), 0u) << wait_for(out);
    }
}

TEST_F(LaunchTest, FailuresAreShellExecuteCodes) {
    std::ofstream(root / "doc.txt") << "x\n";
    // The fixture's bin is empty here, so a document that exists still fails for want of a program
    // to open it.
    setenv("PATH", (root / "bin").c_str(), 1); // no xdg-open, no terminal
    // A missing file in an existing folder and a missing folder have different codes; a document
    // or console without a handler counts as file not found.
    struct Case {
        std::string file;
        std::string dir;
        intptr_t expected;
    } cases[] = {
        {(root / "missing.txt").string(), "", kLaunchFileNotFound},
        {(root / "nodir" / "missing.txt").string(), "", kLaunchPathNotFound},
        {(root / "doc.txt").string(), "", kLaunchFileNotFound},
        {"services.msc", "", kLaunchFileNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform_launch(c.file, "", c.dir, LaunchShow::Normal), c.expected) << c.file;
}

TEST_F(LaunchTest, AProgramInAMissingDirectoryIsAPathError) {
    // The program itself exists, so the error can only come from its working directory.
    script(root / "server", "true");
    EXPECT_EQ(platform_launch((root / "server").string(), "", (root / "gone").string(),
                              LaunchShow::Hidden),
              kLaunchPathNotFound);
}

namespace {

// Gone, or only waiting to be reaped by whoever inherited it.
bool ended(int pid) {
    // The line reads "42 (a b) Z 1 ...": the id, the name in brackets, then the state. The name
    // may itself hold spaces and brackets, so the last ')' is the one to count from, and the state
    // stands two places after it. A file that cannot be read means the process is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

} // namespace

TEST_F(LaunchTest, AChildIsWaitedForAndEndedWithItsGroup) {
    fs::create_directory(root / "work");
    script(root / "writer", "echo \"$(pwd) $*\" > out.txt");
    int child = -1;
    ASSERT_GT(platform_launch_child((root / "writer").string(), "info", (root / "work").string(),
                                    LaunchShow::Hidden, &child),
              32);
    ASSERT_TRUE(platform_wait_child(child, std::chrono::seconds(20)));
    // Read at once, without wait_for: the child has ended, so its output must be complete.
    std::ifstream out(root / "work" / "out.txt");
    std::stringstream text;
    text << out.rdbuf();
    EXPECT_EQ(text.str(), (root / "work").string() + " info\n") << "written before it ended";

    // The script starts a grandchild, writes down its id and then waits, so two processes are
    // alive when the end comes.
    script(root / "lingering", "sleep 60 & echo $! > inner.txt; wait");
    ASSERT_GT(platform_launch_child((root / "lingering").string(), "", (root / "work").string(),
                                    LaunchShow::Hidden, &child),
              32);
    const int inner = std::stoi(wait_for(root / "work" / "inner.txt"));
    // A wait that runs out gives false and leaves the child running.
    EXPECT_FALSE(platform_wait_child(child, std::chrono::milliseconds(100)));
    platform_end_child(child);
    // The child must have ended by the time the call returns, so there is no polling here.
    EXPECT_TRUE(ended(child));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The inner process is not our child, so we cannot wait for it and poll its state instead.
    while (!ended(inner) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended(inner)) << "its own children end with it";

    EXPECT_EQ(platform_launch_child((root / "writer").string(), "", (root / "gone").string(),
                                    LaunchShow::Hidden, &child),
              kLaunchPathNotFound);
}
