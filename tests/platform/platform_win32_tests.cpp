// The Windows platform layer, run under Wine.
#include "file_text.h"
#include "platform/last_error.h"
#include "platform/launch.h"
#include "platform/path.h"
#include "platform/self_path.h"
#include "platform/socket.h"
#include "platform/temp_dir.h"
#include "platform/user_name.h"
#include "platform/whole_file.h"
#include "platform/win32/system_error.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

// The order carries the proof: the new thread must read 0 while this thread already holds an
// error, and this thread must still hold ERROR_FILE_NOT_FOUND afterwards. A single variable for
// the whole process would fail the first check.
TEST(LastError, IsPerThreadAndWordedBySystem) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    // No code is passed in, so this has to come straight after SetLastError; a Windows call in
    // between could replace the value.
    platform_set_win32_error();
    std::thread([] { EXPECT_EQ(platform_last_error().code, 0); }).join();
    EXPECT_EQ(platform_last_error().code, ERROR_FILE_NOT_FOUND);
    std::string text = platform_last_error_text();
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n'); // FormatMessage's line break is cut
    EXPECT_NE(text.find("not found"), std::string::npos) << text;
    // An errno value takes the place of the Win32 code, and the text then follows the C library's
    // wording instead of the system's.
    platform_set_errno(ENOENT);
    EXPECT_EQ(platform_last_error_text(), "No such file or directory");
    EXPECT_EQ(platform_error_text(0), "NO ERROR");
}

TEST(SelfPath, NamesThisProgramAndTheWindowsDirectory) {
    std::string path = platform_executable_path();
    EXPECT_EQ(fs::path(path).filename(), "platform_win32_tests.exe");
    EXPECT_NE(path.rfind(platform_separator), std::string::npos);
    EXPECT_EQ(platform_separator, '\\');
    std::string windows = platform_system_dir();
    EXPECT_EQ(windows.back(), '\\');
    EXPECT_TRUE(fs::is_directory(windows)) << windows;
}

TEST(TempDir, IsTheUsersOwnAndEndsInASeparator) {
    std::string dir = platform_temp_dir();
    // back() on an empty string is undefined, so an empty result ends the test here.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
}

TEST(UserName, IsTheLoggedOnUser) {
    std::string name = platform_user_name();
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "unknown");
}

struct TempFolder : ::testing::Test {
    fs::path root;
    void SetUp() override {
        // The process id keeps the folders of test programs running at the same time apart. Ids
        // are reused, so a folder left by an earlier run is removed first.
        root = fs::path(platform_temp_dir()) /
               ("vora-platform-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        // Under Wine the console host of a child that ended keeps its folder busy for a moment.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::error_code busy;
        // With an error_code, remove_all does not throw but returns -1 as an unsigned value. The
        // loop tries again every 50 ms until the removal succeeds or 30 seconds are over; a
        // successful try clears busy, so only the last outcome is checked below.
        while (fs::remove_all(root, busy) == static_cast<std::uintmax_t>(-1) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(busy) << busy.message();
    }
};

TEST_F(TempFolder, SyncedFileIsWrittenOnceAndNeverOverwritten) {
    std::string path = (root / "data").string();
    // The length must be given: the literal holds a NUL after its third byte, and a string made
    // from the pointer alone would be "a\nb".
    ASSERT_TRUE(write_whole_file(path, std::string("a\nb\0c", 5), WholeFileWrite::create_new));
    EXPECT_EQ(ReadFile(path), std::string("a\nb\0c", 5)); // bytes as they are, no CR added
    EXPECT_FALSE(write_whole_file(path, "other", WholeFileWrite::create_new));
    EXPECT_EQ(platform_last_error().code, ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadFile(path), std::string("a\nb\0c", 5));
}

TEST_F(TempFolder, LaunchResultsAreShellExecutes) {
    int child = -1;
    EXPECT_EQ(
        platform_launch_child((root / "missing.exe").string(), "", "", LaunchShow::Hidden, &child),
        kLaunchFileNotFound);
    // Here the folder is missing as well as the file, which gives the path error instead of the
    // file error above.
    EXPECT_EQ(platform_launch_child((root / "no" / "missing.exe").string(), "", "",
                                    LaunchShow::Hidden, &child),
              kLaunchPathNotFound);
    // The file exists and has the right extension, but its content is no program image, so
    // starting it fails later than for a missing file.
    WriteFile(root / "not-a-program.exe", "text");
    EXPECT_EQ(platform_launch_child((root / "not-a-program.exe").string(), "", "",
                                    LaunchShow::Hidden, &child),
              kLaunchBadFormat);
}

TEST_F(TempFolder, ChildRunsInItsDirectoryAndIsWaitedFor) {
    // cmd writes where it was started; a blank in the program's folder must not split it.
    fs::path dir = root / "with blank";
    fs::create_directories(dir);
    // The system directory already ends in a separator, so the rest is added without one.
    std::string cmd = platform_system_dir() + "system32\\cmd.exe";
    int child = -1;
    // The output name is relative: out.txt can only turn up in dir if the child was started there.
    ASSERT_EQ(platform_launch_child(cmd, "/c echo here> out.txt", dir.string(), LaunchShow::Hidden,
                                    &child),
              kLaunchOk);
    // cmd writes the file while this test runs on, so it may be read only after the wait.
    EXPECT_TRUE(platform_wait_child(child, std::chrono::seconds(60)));
    EXPECT_NE(ReadFile(dir / "out.txt").find("here"), std::string::npos);
}

TEST_F(TempFolder, EndingAChildStopsIt) {
    std::string cmd = platform_system_dir() + "system32\\cmd.exe";
    int child = -1;
    // A second cmd that waits for input that never comes.
    // Not started in root: under Wine the console host of an ended cmd keeps its directory
    // busy for a moment, and the folder could not be removed after the test.
    ASSERT_EQ(platform_launch_child(cmd, "/c pause", "", LaunchShow::Hidden, &child), kLaunchOk);
    // The wait runs out after 200 ms with the child still running. That must not use up the
    // child's number, which is needed twice more below.
    EXPECT_FALSE(platform_wait_child(child, std::chrono::milliseconds(200)));
    platform_end_child(child);
    // A timeout of 0 leaves no time to wait, so the child must be gone when platform_end_child
    // returns.
    EXPECT_TRUE(platform_wait_child(child, std::chrono::milliseconds(0)));
}

TEST(Socket, ErrorsComeAsPosixCodes) {
    ASSERT_TRUE(platform_net_init());
    // Nothing listens on a port just given back: connecting is refused.
    int listener = platform_tcp_socket(false);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    // The port is still 0, which lets the system pick a free one. getsockname then writes the
    // chosen port into sa, and the connect below uses it.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    platform_close_socket(listener);
    int fd = platform_tcp_socket(true);
    ASSERT_NE(fd, -1);
    int r = platform_connect(fd, sa);
    // A connect still under way fails with EINPROGRESS, and its outcome comes later: poll reports
    // the socket within 10 seconds, and only then does the socket's own error hold the refusal.
    if (r != 0) {
        EXPECT_EQ(errno, EINPROGRESS);
        PlatformPollFd p = platform_poll_entry(fd, POLLOUT);
        EXPECT_EQ(platform_poll(&p, 1, 10000), 1);
        EXPECT_EQ(platform_socket_error(fd), ECONNREFUSED);
    }
    platform_close_socket(fd);
}

TEST(Socket, ListenerWithoutPeersWouldBlock) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = platform_tcp_listen(sa, 4);
    ASSERT_NE(fd, -1);
    sockaddr_in peer{};
    EXPECT_EQ(platform_accept(fd, &peer), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // An entry for no socket is skipped, as poll skips -1.
    PlatformPollFd fds[2] = {platform_poll_entry(-1, POLLIN), platform_poll_entry(fd, POLLIN)};
    // With timeout 0 this returns at once. The result 0 means that neither the idle listener nor
    // the skipped entry is counted as ready.
    EXPECT_EQ(platform_poll(fds, 2, 0), 0);
    platform_close_socket(fd);
}
