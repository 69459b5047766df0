#include "archive/archive_error.h"
#include "archive/archive_extract.h"
#include "archive/archive_table.h"
#include "archive_test_util.h"
#include "temp_folder.h"

#include <cstdio>
#include <memory>
#ifndef _WIN32
#include "unprivileged.h"

#include <unistd.h>
#endif

namespace {

// Extracts members of one hand-made archive inside the test's work folder. An archive always
// holds some data (its program, at least): a table right at byte 0 is refused as damaged.
struct Extract : ArchiveDir {
    ArchiveList list;
    FILE* archive = nullptr;

    void open(const std::vector<RawMember>& members) {
        write_file(root / "archive", raw_archive(members));
        list.reset(archive_read_table((root / "archive").string().c_str()));
        ASSERT_NE(list, nullptr);
        archive = fopen((root / "archive").string().c_str(), "rb");
    }
    const ArchiveMember* member(int index) const {
        const ArchiveMember* m = list.get();
        while (index-- > 0)
            m = m->next;
        return m;
    }
    int extract(int index) { return archive_extract_member(archive, member(index)); }
    void TearDown() override {
        if (archive)
            fclose(archive);
        ArchiveDir::TearDown();
    }
};

} // namespace

TEST_F(Extract, WritesFilesAndDirectoriesInOrder) {
    open({{1, "etc", 0750, ""}, {2, "etc/conf", 0640, "one"}, {2, "run", 0755, "two!"}});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(extract(i), ARCHIVE_EXTRACT_OK);
    EXPECT_TRUE(fs::is_directory("etc"));
    EXPECT_EQ(read_file("etc/conf"), "one");
    EXPECT_EQ(read_file("run"), "two!");
}

TEST_F(Extract, ReplacesAReadOnlyFile) {
    open({{2, "ro", 0644, "new contents"}});
    write_file("ro", "old");
    fs::permissions("ro", fs::perms::owner_read);
    EXPECT_EQ(extract(0), ARCHIVE_EXTRACT_OK);
    EXPECT_EQ(read_file("ro"), "new contents");
#ifndef _WIN32 // the rerun as another user is POSIX's (setpriv)
    // Root writes over any file; the read-only file must be replaced for a user too.
    if (RunsAsRoot()) {
        EXPECT_EQ(RerunUnprivileged(), 0) << "as an unprivileged user";
    }
#endif
}

TEST_F(Extract, ReplacesAnEmptyDirectoryButNotAFullOne) {
    open({{2, "empty", 0644, "a"}, {2, "full", 0644, "b"}});
    fs::create_directory("empty");
    fs::create_directory("full");
    write_file("full/kept", "k");
    EXPECT_EQ(extract(0), ARCHIVE_EXTRACT_OK);
    EXPECT_EQ(read_file("empty"), "a");
    EXPECT_EQ(extract(1), ARCHIVE_EXTRACT_TARGET);
    EXPECT_EQ(archive_last_error(), ARCHIVE_REMOVE_DIR_FAILED);
    EXPECT_EQ(read_file("full/kept"), "k");
}

TEST_F(Extract, DirectoryOverDirectoryKeepsItsContents) {
    open({{1, "d", 0755, ""}, {2, "f", 0644, "x"}});
    fs::create_directory("d");
    write_file("d/kept", "k");
    EXPECT_EQ(extract(0), ARCHIVE_EXTRACT_OK);
    EXPECT_EQ(read_file("d/kept"), "k");
    EXPECT_TRUE(has_mode("d", 0700));
}

TEST_F(Extract, DirectoryReplacesAFile) {
    open({{1, "d", 0755, ""}, {2, "f", 0644, "x"}});
    write_file("d", "in the way");
    fs::permissions("d", fs::perms::owner_read);
    EXPECT_EQ(extract(0), ARCHIVE_EXTRACT_OK);
    EXPECT_TRUE(fs::is_directory("d"));
}

TEST_F(Extract, RefusesWhatCannotBeExtracted) {
    open({{2, "empty", 0644, ""}, {1, "no/dir", 0755, ""}, {2, "no/file", 0644, "x"}});
    struct Case {
        int index, result, code;
    } cases[] = {
        {0, ARCHIVE_EXTRACT_EMPTY, ARCHIVE_EMPTY_FILE},
        {1, ARCHIVE_EXTRACT_NO_DIRECTORY, ARCHIVE_MKDIR_FAILED},
        {2, ARCHIVE_EXTRACT_TARGET, ARCHIVE_OPEN_TARGET_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(member(c.index)->name);
        EXPECT_EQ(extract(c.index), c.result);
        EXPECT_EQ(archive_last_error(), c.code);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status("empty")));
    EXPECT_FALSE(fs::exists(fs::symlink_status("no")));
    EXPECT_EQ(archive_extract_member(nullptr, member(2)), ARCHIVE_EXTRACT_NULL);
    EXPECT_EQ(archive_extract_member(archive, nullptr), ARCHIVE_EXTRACT_NULL);
}

TEST_F(Extract, ReportsAnArchiveThatEndsTooSoon) {
    open({{2, "f", 0644, "abc"}});
    ArchiveMember past = *member(0);
    past.next = nullptr;
    past.size = 100000; // more than the file holds
    EXPECT_EQ(archive_extract_member(archive, &past), ARCHIVE_EXTRACT_INCOMPLETE);
    EXPECT_EQ(archive_last_error(), ARCHIVE_READ_FAILED);
}

TEST_F(Extract, ReportsAnArchiveThatCannotSeek) {
    open({{2, "f", 0644, "abc"}});
    PipeStream pipe;
    ASSERT_NE(pipe.read, nullptr);
    EXPECT_EQ(archive_extract_member(pipe.read, member(0)), ARCHIVE_EXTRACT_SEEK);
    EXPECT_EQ(archive_last_error(), ARCHIVE_SEEK_FAILED);
}

TEST_F(Extract, AppliesModesLastMemberFirst) {
    // The same path twice: applied from the end, the first record's mode is the one that stays.
    open({{2, "twice", 0600, "a"},
          {2, "twice", 0640, "b"},
          {1, "d", 0750, ""},
          {2, "suid", 04755, "c"}});
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(extract(i), ARCHIVE_EXTRACT_OK);
    archive_apply_modes(list.get());
    EXPECT_TRUE(has_mode("twice", 0600));
    EXPECT_TRUE(has_mode("d", 0750));
    EXPECT_TRUE(has_mode("suid", 0755)); // never a set-user-ID program from a table
}

// The one bit Windows keeps, the owner's write, goes the same way: the first record of a path
// stays, and a read-only file is replaced by the next extraction.
TEST_F(Extract, AppliesTheOwnersWriteBitAndReplacesReadOnlyFiles) {
    open({{2, "ro", 0444, "a"}, {2, "ro", 0644, "b"}, {2, "rw", 0600, "c"}, {2, "ro2", 0400, "d"}});
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(extract(i), ARCHIVE_EXTRACT_OK);
    archive_apply_modes(list.get());
    EXPECT_TRUE(has_mode("ro", 0444));
    EXPECT_TRUE(has_mode("rw", 0600));
    EXPECT_TRUE(has_mode("ro2", 0400));
    EXPECT_EQ(extract(1), ARCHIVE_EXTRACT_OK);
    EXPECT_EQ(read_file("ro"), "b");
}

#ifdef __linux__ // the kernel's copy between files is Linux's
// Across file systems the kernel may refuse to copy; extraction then copies piece by piece.
TEST_F(Extract, CopiesFromAnArchiveOnAnotherFileSystem) {
    fs::path shm;
    try {
        shm = MakeTempFolder("vora-archive", "/dev/shm");
    } catch (const std::exception&) {
        GTEST_SKIP() << "no /dev/shm here";
    }
    std::unique_ptr<fs::path, void (*)(fs::path*)> cleanup(&shm,
                                                           [](fs::path* p) { fs::remove_all(*p); });
    std::string big(3 * 8192 + 17, 'p');
    write_file(shm / "archive", raw_archive({{2, "big", 0644, big}, {2, "cut", 0644, "abc"}}));
    ArchiveList shm_list(archive_read_table((shm / "archive").c_str()));
    ASSERT_NE(shm_list, nullptr);
    FILE* shm_archive = fopen((shm / "archive").c_str(), "rb");
    EXPECT_EQ(archive_extract_member(shm_archive, shm_list.get()), ARCHIVE_EXTRACT_OK);
    ArchiveMember past = *shm_list->next;
    past.size = 100000;
    EXPECT_EQ(archive_extract_member(shm_archive, &past), ARCHIVE_EXTRACT_INCOMPLETE);
    EXPECT_EQ(archive_last_error(), ARCHIVE_READ_FAILED);
    fclose(shm_archive);
    EXPECT_EQ(read_file("big"), big);
}
#endif
