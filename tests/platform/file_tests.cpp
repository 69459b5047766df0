#include "platform/last_error.h"
#include "platform/path.h"
#include "platform/whole_file.h"

#include "file_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct JoinCase {
    const char* directory;
    const char* name;
    const char* joined;
};

TEST(PlatformPath, JoinsWithOneSeparator) {
    const JoinCase cases[] = {
        {"/usr/local/vora", "server_data", "/usr/local/vora/server_data"},
        {"/usr/local/vora/", "server_data", "/usr/local/vora/server_data"},
        {"/usr/local/vora/", "/server_data", "/usr/local/vora/server_data"},
        {"/usr/local/vora", "/server_data", "/usr/local/vora/server_data"},
        {"/", "etc", "/etc"},
        {"", "server_data", "server_data"},
        {"relative", "", "relative/"},
        {"a\\b", "c", "a\\b/c"}, // a backslash is part of a name here
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(platform_join_path(c.directory, c.name), c.joined)
            << c.directory << " + " << c.name;
}

TEST(PlatformPath, DirectoryKeepsItsLastSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/lib/vora/RAVODU.EXE", "/usr/lib/vora/"},
        {"/usr/lib/vora/", "/usr/lib/vora/"},
        {"/RAVODU.EXE", "/"},
        {"RAVODU.EXE", ""},
        {"", ""},
    };
    for (const auto& [path, directory] : cases)
        EXPECT_EQ(platform_directory_of(path), directory) << path;
}

struct WholeFileTest : ::testing::Test {
    fs::path root;
    void SetUp() override {
        char tmpl[] = "/tmp/vora-whole-file-XXXXXX";
        root = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(root); }
    std::string at(const char* name) const { return (root / name).string(); }
};

const std::string kBinary("line\r\n\0\xff\x1a end", 13);

TEST_F(WholeFileTest, BytesComeBackUnchangedBothWays) {
    for (WholeFileWrite how : {WholeFileWrite::create_new, WholeFileWrite::replace}) {
        const std::string path = at("data");
        remove_file_quietly(path);
        ASSERT_TRUE(write_whole_file(path, "an older and longer content", WholeFileWrite::replace));
        if (how == WholeFileWrite::create_new)
            remove_file_quietly(path);
        ASSERT_TRUE(write_whole_file(path, kBinary, how));
        EXPECT_EQ(ReadFile(path), kBinary);
        std::optional<std::string> back = read_whole_file(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, kBinary);
        EXPECT_FALSE(fs::exists(at(".data.part")));
    }
}

TEST_F(WholeFileTest, ReadFailuresSayWhy) {
    std::string error;
    EXPECT_FALSE(read_whole_file(at("missing"), &error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(platform_last_error().code, ENOENT);
    EXPECT_FALSE(read_whole_file(root.string(), &error));
    EXPECT_EQ(error, "Is a directory");
}

TEST_F(WholeFileTest, WriteFailuresSayWhyAndLeaveNothing) {
    std::string error;
    for (WholeFileWrite how : {WholeFileWrite::create_new, WholeFileWrite::replace}) {
        EXPECT_FALSE(write_whole_file(at("no/such/dir"), "x", how, &error));
        EXPECT_EQ(error, "No such file or directory");
        EXPECT_EQ(platform_last_error().code, ENOENT);
    }
    EXPECT_TRUE(fs::is_empty(root));
}

// A stale part from an interrupted write is replaced; one that cannot be cleared keeps the old
// bytes in place.
TEST_F(WholeFileTest, ReplaceNeverLosesTheOldBytes) {
    const std::string path = at("server_data");
    ASSERT_TRUE(write_whole_file(path, "old", WholeFileWrite::create_new));
    ASSERT_TRUE(write_whole_file(at(".server_data.part"), "stale", WholeFileWrite::create_new));
    ASSERT_TRUE(write_whole_file(path, "new", WholeFileWrite::replace));
    EXPECT_EQ(ReadFile(path), "new");

    fs::create_directories(at(".server_data.part/busy"));
    std::string error;
    EXPECT_FALSE(write_whole_file(path, "newer", WholeFileWrite::replace, &error));
    EXPECT_EQ(error, "File exists");
    EXPECT_EQ(ReadFile(path), "new");
}

} // namespace
