/*
 * Checks how paths are joined and split, and how whole files are read, written, replaced and
 * linked. The file tests each work in a fresh private folder that is removed afterwards, and
 * compare both the bytes on disk and the wording of the error. A replacement goes through a part
 * file beside the target, named .NAME.part, so several tests look for what is left under that
 * name. The last group needs POSIX links, fifos, modes and size limits, and is left out on
 * Windows.
 */
#include "platform/last_error.h"
#include "platform/path.h"
#include "platform/whole_file.h"
#include "temp_folder.h"

#include "file_size_limit.h"
#include "file_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One join: the two inputs and the exact path expected.
struct JoinCase {
    const char* directory;
    const char* name;
    const char* joined;
};

TEST(PlatformPath, JoinsWithOneSeparator) {
    // The slashes at the seam count as one, whether zero, one or two were given. An empty
    // directory adds no slash, since "/server_data" would point at the root; an empty name keeps
    // it, so "relative" becomes "relative/".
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
    // The result can be put straight before a file name: "/usr/lib/vora/" + "RAVODU.EXE" gives the
    // path back. A bare name has no directory, which is the empty string and not "./".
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
    void SetUp() override { root = MakeTempFolder("vora-whole-file"); }
    void TearDown() override { fs::remove_all(root); }
    std::string at(const char* name) const { return (root / name).string(); }
};

// The length is given because the text holds a zero byte; without it the string would end after
// the 6 bytes of "line\r\n". The line end, the zero, 0xff and 0x1a are bytes that text handling
// could change or stop at.
const std::string kBinary("line\r\n\0\xff\x1a end", 13);

TEST_F(WholeFileTest, BytesComeBackUnchangedBothWays) {
    for (WholeFileWrite how : {WholeFileWrite::create_new, WholeFileWrite::replace}) {
        const std::string path = at("data");
        remove_file_quietly(path);
        // The older content is longer than the new, so a write that failed to cut the file would
        // leave a tail behind.
        ASSERT_TRUE(write_whole_file(path, "an older and longer content", WholeFileWrite::replace));
        // create_new refuses a name that is taken, so its round starts without the file.
        if (how == WholeFileWrite::create_new)
            remove_file_quietly(path);
        ASSERT_TRUE(write_whole_file(path, kBinary, how));
        EXPECT_EQ(ReadFile(path), kBinary);
        std::optional<std::string> back = read_whole_file(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, kBinary);
        // The part file must be gone once the write has succeeded.
        EXPECT_FALSE(fs::exists(at(".data.part")));
    }
}

TEST_F(WholeFileTest, ReadFailuresSayWhy) {
    std::string error;
    EXPECT_FALSE(read_whole_file(at("missing"), &error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(platform_last_error().code, ENOENT);
    // A folder exists, so this failure must be told apart from a missing file.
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
    // Nothing was made on the way, not even the missing parent folders.
    EXPECT_TRUE(fs::is_empty(root));
}

// A stale part from an interrupted write is replaced; one that cannot be cleared keeps the old
// bytes in place.
TEST_F(WholeFileTest, ReplaceNeverLosesTheOldBytes) {
    const std::string path = at("server_data");
    ASSERT_TRUE(write_whole_file(path, "old", WholeFileWrite::create_new));
    // The name is the one the replacement itself will use, so the write below meets a leftover.
    ASSERT_TRUE(write_whole_file(at(".server_data.part"), "stale", WholeFileWrite::create_new));
    ASSERT_TRUE(write_whole_file(path, "new", WholeFileWrite::replace));
    EXPECT_EQ(ReadFile(path), "new");

    // A folder with something in it now holds the part's name. It cannot be removed like a stale
    // file, so the write must fail before it touches the target.
    fs::create_directories(at(".server_data.part/busy"));
    std::string error;
    EXPECT_FALSE(write_whole_file(path, "newer", WholeFileWrite::replace, &error));
    EXPECT_EQ(error, "File exists");
    EXPECT_EQ(ReadFile(path), "new");
}

} // namespace

#ifndef _WIN32
namespace {

// What a reader is refused, and why: anything but a regular file reached without a final link.
TEST_F(WholeFileTest, ReadsOnlyRegularFilesNeverThroughALinkNorWaitingOnAFifo) {
    ASSERT_TRUE(write_whole_file(at("file"), "secret", WholeFileWrite::create_new));
    fs::create_symlink(at("file"), at("link"));
    fs::create_symlink(at("nowhere"), at("dangling"));
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_directory(at("dir"));
    // Each path is tried with the default treatment of a final link, and each refusal has its own
    // wording. The dangling link gets the same answer as the good one, which shows that the link
    // is judged without looking at its target.
    const std::pair<std::string, const char*> cases[] = {
        {at("link"), "Is a symbolic link, which is not followed"},
        {at("dangling"), "Is a symbolic link, which is not followed"},
        {at("fifo"), "Is not a regular file"}, // no writer ever comes: a blocking open would hang
        {"/dev/null", "Is not a regular file"},
        {at("dir"), "Is a directory"},
    };
    for (const auto& [path, why] : cases) {
        std::string error;
        EXPECT_FALSE(read_whole_file(path, &error)) << path;
        EXPECT_EQ(error, why) << path;
        EXPECT_FALSE(regular_file_mode(path)) << path;
    }
    // Following must be asked for; it opens the way for a link to a regular file but not for a
    // fifo.
    EXPECT_EQ(read_whole_file(at("link"), nullptr, FinalLink::follow), "secret");
    EXPECT_FALSE(read_whole_file(at("fifo"), nullptr, FinalLink::follow));
    EXPECT_FALSE(link_or_copy_file(at("link"), at("second")));
    // symlink_status would also see a link under the second name, which a plain exists would miss
    // if it were dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("second"))));
}

TEST_F(WholeFileTest, ALinkAtTheTargetIsReplacedNeverWrittenThrough) {
    ASSERT_TRUE(write_whole_file(at("victim"), "precious", WholeFileWrite::create_new));
    fs::create_symlink(at("victim"), at("target"));
    // The replacement takes over the name, so the link goes away and the file it led to keeps its
    // bytes.
    ASSERT_TRUE(write_whole_file(at("target"), "new", WholeFileWrite::replace, nullptr, 0640));
    EXPECT_EQ(ReadFile(at("victim")), "precious");
    EXPECT_FALSE(fs::is_symlink(at("target")));
    EXPECT_EQ(ReadFile(at("target")), "new");

    fs::create_symlink(at("nowhere"), at("dangling"));
    std::string error;
    // The link's name is taken although its target is missing, so create_new fails instead of
    // making the target through the link.
    EXPECT_FALSE(write_whole_file(at("dangling"), "x", WholeFileWrite::create_new, &error));
    EXPECT_EQ(error, "File exists");
    EXPECT_FALSE(fs::exists(at("nowhere")));
}

// A mode asked for lands on the file whatever the umask, without execute or set-id bits.
TEST_F(WholeFileTest, ModesAreDataModes) {
    // The expected mode is the asked one masked with 0666: 04755 loses the set-id bit and the
    // execute bits and becomes 0644.
    const std::pair<unsigned, unsigned> cases[] = {
        {0640, 0640}, {0666, 0666}, {06777, 0666}, {04755, 0644}, {0400, 0400}};
    // Under this umask a plain creation with 0640 would give 0600, so the mode has to be set
    // explicitly. The umask belongs to the whole process and is put back at the end.
    mode_t saved = umask(077);
    for (const auto& [asked, got] : cases) {
        remove_file_quietly(at("data"));
        ASSERT_TRUE(write_whole_file(at("data"), "x", WholeFileWrite::replace, nullptr, asked));
        EXPECT_EQ(regular_file_mode(at("data")), got) << std::oct << asked;
    }
    umask(saved);
}

// A write that fails part of the way (a full disk, here a file size limit) keeps the old bytes
// and leaves nothing beside them.
TEST_F(WholeFileTest, AFailedReplacementKeepsTheOldBytes) {
    ASSERT_TRUE(write_whole_file(at("server_data"), "old", WholeFileWrite::create_new));
    std::string error;
    bool written;
    {
        // 100 bytes do not fit under a limit of 16, so the write breaks off part of the way. The
        // block ends the limit object's life before the checks run.
        FileSizeLimit full(16);
        written = write_whole_file(at("server_data"), std::string(100, 'x'),
                                   WholeFileWrite::replace, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(ReadFile(at("server_data")), "old");
    // One entry in the folder is server_data itself; a second would be a forgotten part file.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 1);
}

TEST_F(WholeFileTest, ASecondNameIsALinkToTheSameFile) {
    ASSERT_TRUE(
        write_whole_file(at("server_data"), "lic", WholeFileWrite::create_new, nullptr, 0640));
    ASSERT_TRUE(link_or_copy_file(at("server_data"), at("server_data.1")));
    // True only for two names of one file, so a copy with equal bytes would not pass.
    EXPECT_TRUE(fs::equivalent(at("server_data"), at("server_data.1")));
    std::string error;
    // The second name is taken now and must not be replaced.
    EXPECT_FALSE(link_or_copy_file(at("server_data"), at("server_data.1"), &error));
    EXPECT_EQ(error, "File exists");
}

} // namespace
#endif
