// A damaged or tampered table must not write, delete or change anything outside the chosen
// directory.
#include "archive/archive_error.h"
#include "archive/archive_extract.h"
#include "archive_test_util.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// Feeds hand-made members straight to the extractor, with no table, and checks that a folder
// beside the working directory stays as it was. The set-up plants a read-only victim there and two
// directory links that lead to it, one at the top and one below a real folder. Tests then extract
// members or apply modes through such names and end by checking the victim's text, both modes and
// the number of entries.
struct Traversal : ArchiveDir {
    FILE* archive = nullptr;
    DirectoryLink links = DirectoryLink::none;

    void SetUp() override {
        ArchiveDir::SetUp();
        write_file(root / "archive", "payload!");
        archive = fopen((root / "archive").string().c_str(), "rb");
        fs::permissions(outside, fs::perms::owner_all, fs::perm_options::replace);
        write_file(outside / "victim", "precious");
        fs::permissions(outside / "victim", fs::perms::owner_read);
        fs::create_directory("real");
        links = make_directory_link(outside, "link");
        ASSERT_NE(links, DirectoryLink::none);
        ASSERT_EQ(make_directory_link(outside, "real/link"), links);
    }
    // The links are taken away before the base class cleans up, so that its work starts without a
    // path leading outside.
    void TearDown() override {
        fclose(archive);
        remove_directory_link("link");
        remove_directory_link("real/link");
        ArchiveDir::TearDown();
    }
    void expect_outside_untouched() {
        EXPECT_EQ(read_file(outside / "victim"), "precious");
        EXPECT_TRUE(has_mode(outside / "victim", 0400));
        EXPECT_TRUE(has_mode(outside, 0700));
        int entries = 0;
        for ([[maybe_unused]] auto& e : fs::directory_iterator(outside))
            ++entries;
        EXPECT_EQ(entries, 1);
    }
};

// The first names mean the working directory itself or climb out of it:
// "real/../../outside/victim" goes down one level and up two. The rest pass through a planted
// link, also behind "./" or a doubled slash.
const char* unsafe_names[] = {
    "",
    ".",
    "./",
    "..",
    "../escaped",
    "../outside/victim",
    "real/../../outside/victim",
    "real/..",
    "link/victim",
    "link/new",
    "real/link/victim",
    "./link/new",
    "link//victim",
};

#ifdef _WIN32
// Names Windows reads as a drive, a stream, a share, or a path in its own separators.
const char* windows_unsafe_names[] = {
    "C:\\escaped",
    "C:/escaped",
    "C:escaped",
    "\\escaped",
    "\\\\server\\share\\escaped",
    "..\\escaped",
    "real\\..\\..\\escaped",
    "link\\victim",
    "real\\link\\victim",
    "victim:stream",
    "real:stream",
};
#endif

} // namespace

TEST_F(Traversal, RefusesEveryFormForFilesAndDirectories) {
    std::vector<std::string> names(std::begin(unsafe_names), std::end(unsafe_names));
#ifdef _WIN32
    names.insert(names.end(), std::begin(windows_unsafe_names), std::end(windows_unsafe_names));
#endif
    names.push_back((root / "absolute").string());
    names.push_back((outside / "victim").string());
    for (const std::string& name : names) {
        for (int type : {ARCHIVE_FILE, ARCHIVE_DIRECTORY, ARCHIVE_DATA}) {
            SCOPED_TRACE(name + " type " + std::to_string(type));
            ArchiveMember m;
            m.type = type;
            m.name = name;
            m.size = type == ARCHIVE_DIRECTORY ? 0 : 8;
            // Differs from the 0400 of the victim and the 0700 of its folder, so a mode set on
            // either by mistake would show.
            m.mode = 0777;
            // Cleared for each member, so the error read below comes from this call and not from
            // the one before.
            archive_set_last_error(ARCHIVE_OKAY);
            EXPECT_EQ(archive_extract_member(archive, &m), ARCHIVE_EXTRACT_UNSAFE);
            EXPECT_EQ(archive_last_error(), ARCHIVE_UNSAFE_PATH);
            // A refused member may still be in the list when modes are applied, so this pass must
            // not reach outside through its name either.
            archive_apply_modes(&m);
        }
    }
    EXPECT_FALSE(fs::exists(root / "absolute"));
    EXPECT_FALSE(fs::exists(root / "escaped"));
    EXPECT_FALSE(fs::exists(work / "escaped"));
    EXPECT_FALSE(fs::exists(fs::path("/escaped")));
    expect_outside_untouched();
}

TEST_F(Traversal, ReplacesASymbolicLinkAtTheTargetInsteadOfFollowingIt) {
    if (links == DirectoryLink::made_by_host)
        GTEST_SKIP() << "Wine cannot remove the host's link, which Windows does for a junction";
    // Here the link is the last part of the name, so it is replaced; a link in the middle of a
    // name is refused. Chaining file behind dir lets one call apply both modes.
    ArchiveMember dir{ARCHIVE_DIRECTORY, 0, 0755, 0, "link", nullptr};
#ifndef _WIN32 // junctions link directories only; a link to a file needs a privilege there
    fs::create_symlink(outside / "victim", "file_link");
    ArchiveMember file{ARCHIVE_FILE, 0, 0644, 8, "file_link", nullptr};
    dir.next = &file;
    EXPECT_EQ(archive_extract_member(archive, &file), ARCHIVE_EXTRACT_OK);
    EXPECT_EQ(read_file("file_link"), "payload!");
#endif
    EXPECT_EQ(archive_extract_member(archive, &dir), ARCHIVE_EXTRACT_OK);
    // The status is taken without following links, so a link to a directory would not pass.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status("link")));
    archive_apply_modes(&dir);
    expect_outside_untouched();
}

TEST_F(Traversal, ApplyingModesSkipsSymbolicLinks) {
    // Nothing is extracted first, so the name is still the planted link, and following it would
    // change outside from 0700 to 0777.
    ArchiveMember through{ARCHIVE_FILE, 0, 0777, 8, "real/link", nullptr};
    archive_apply_modes(&through);
    expect_outside_untouched();
}

#ifndef _WIN32
// A second name of a file outside, planted where a member goes: extraction takes the name
// away and writes its own file, and no mode is ever set on the file the name shared.
TEST_F(Traversal, AHardLinkAtTheTargetIsUnlinkedWithoutTouchingItsFile) {
    fs::create_hard_link(outside / "victim", "hard");
    ArchiveMember file{ARCHIVE_FILE, 0, 0755, 8, "hard", nullptr};
    // Opening the existing name for writing would put the payload into the victim, since both
    // names share one file.
    EXPECT_EQ(archive_extract_member(archive, &file), ARCHIVE_EXTRACT_OK);
    EXPECT_EQ(read_file("hard"), "payload!");
    fs::remove("hard");
    expect_outside_untouched();

    // Planted after extraction, before the modes are applied.
    fs::create_hard_link(outside / "victim", "hard");
    archive_apply_modes(&file);
    fs::remove("hard");
    expect_outside_untouched();
}
#endif
