// A damaged or tampered table must not write, delete or change anything outside the chosen
// directory.
#include "archive/archive_error.h"
#include "archive/archive_extract.h"
#include "archive_test_util.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace {

struct Traversal : ArchiveDir {
    FILE* archive = nullptr;

    void SetUp() override {
        ArchiveDir::SetUp();
        write_file(root / "archive", "payload!");
        archive = fopen((root / "archive").c_str(), "rb");
        fs::permissions(outside, fs::perms::owner_all, fs::perm_options::replace);
        write_file(outside / "victim", "precious");
        fs::permissions(outside / "victim", fs::perms::owner_read);
        fs::create_symlink(outside, "link");
        fs::create_directory("real");
        fs::create_symlink(outside, "real/link");
    }
    void TearDown() override {
        fclose(archive);
        ArchiveDir::TearDown();
    }
    void expect_outside_untouched() {
        EXPECT_EQ(read_file(outside / "victim"), "precious");
        EXPECT_EQ(file_mode(outside / "victim"), 0400u);
        EXPECT_EQ(file_mode(outside), 0700u);
        int entries = 0;
        for ([[maybe_unused]] auto& e : fs::directory_iterator(outside))
            ++entries;
        EXPECT_EQ(entries, 1);
    }
};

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

} // namespace

TEST_F(Traversal, RefusesEveryFormForFilesAndDirectories) {
    std::vector<std::string> names(std::begin(unsafe_names), std::end(unsafe_names));
    names.push_back((root / "absolute").string());
    names.push_back((outside / "victim").string());
    for (const std::string& name : names) {
        for (int type : {ARCHIVE_FILE, ARCHIVE_DIRECTORY, ARCHIVE_DATA}) {
            SCOPED_TRACE(name + " type " + std::to_string(type));
            ArchiveMember m;
            m.type = type;
            m.name = name;
            m.size = type == ARCHIVE_DIRECTORY ? 0 : 8;
            m.mode = 0777;
            archive_set_last_error(0);
            EXPECT_EQ(archive_extract_member(archive, &m), ARCHIVE_EXTRACT_UNSAFE);
            EXPECT_EQ(archive_last_error(), ARCHIVE_UNSAFE_PATH);
            archive_apply_modes(&m);
        }
    }
    EXPECT_FALSE(fs::exists(root / "absolute"));
    EXPECT_FALSE(fs::exists(root / "escaped"));
    expect_outside_untouched();
}

TEST_F(Traversal, ReplacesASymbolicLinkAtTheTargetInsteadOfFollowingIt) {
    fs::create_symlink(outside / "victim", "file_link");
    ArchiveMember file{ARCHIVE_FILE, 0, 0644, 8, "file_link", nullptr};
    ArchiveMember dir{ARCHIVE_DIRECTORY, 0, 0755, 0, "link", &file};
    EXPECT_EQ(archive_extract_member(archive, &file), ARCHIVE_EXTRACT_OK);
    EXPECT_EQ(archive_extract_member(archive, &dir), ARCHIVE_EXTRACT_OK);
    EXPECT_EQ(read_file("file_link"), "payload!");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status("link")));
    archive_apply_modes(&dir);
    expect_outside_untouched();
}

TEST_F(Traversal, ApplyingModesSkipsSymbolicLinks) {
    ArchiveMember through{ARCHIVE_FILE, 0, 0777, 8, "real/link", nullptr};
    archive_apply_modes(&through);
    expect_outside_untouched();
}
