// The archive list as data: its lines, the marks a click flips, and which directories a
// marking asks for.
#include "admin/installer/installer_list.h"
#include "admin/installer/installer_paths.h"
#include "platform/path.h"

#include <gtest/gtest.h>

namespace {

// Builds the linked member table from copies, in the order given, and hands its head to the
// ArchiveList. An empty vector gives an empty list.
ArchiveList MakeTable(const std::vector<ArchiveMember>& members) {
    ArchiveMember* head = nullptr;
    ArchiveMember** tail = &head;
    for (const ArchiveMember& m : members) {
        *tail = new ArchiveMember(m);
        (*tail)->next = nullptr;
        // tail points at the link to fill next, first head and then the next field of the last
        // node, so the first member needs no special case.
        tail = &(*tail)->next;
    }
    return ArchiveList(head);
}

// The size matters only where a test compares the text of a line; the others take the default.
ArchiveMember File(const std::string& name, uint32_t size = 1) {
    ArchiveMember m;
    m.type = ARCHIVE_FILE;
    m.name = name;
    m.size = size;
    return m;
}

ArchiveMember Dir(const std::string& name) {
    ArchiveMember m;
    m.type = ARCHIVE_DIRECTORY;
    m.name = name;
    return m;
}

// A member like a file in name and size but of another type, to show that the type decides whether
// it gets a line.
ArchiveMember Data(const std::string& name) {
    ArchiveMember m = File(name);
    m.type = ARCHIVE_DATA;
    return m;
}

// The item number of a key, counted from 1 as ToggleArchiveEntry expects it; 0 means no such line.
int ItemOf(const std::vector<ArchiveListItem>& items, const std::string& key) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].key == key)
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace

TEST(ArchiveDisplay, HeadingsThenOneMarkedLinePerFileMember) {
    // The data member and the directory come first, so the files' lines cannot simply follow the
    // positions in the table.
    std::vector<ArchiveMember> members{Data("payload.bin"), Dir("docs")};
    for (int i = 1; i <= 10; ++i)
        members.push_back(File("file" + std::to_string(i), 100u * i));
    ArchiveList table = MakeTable(members);
    std::vector<ArchiveListItem> items = ArchiveDisplayItems(table.get());
    ASSERT_EQ(items.size(), 12u) << "no line for the directory or the data member";
    EXPECT_EQ(ArchiveItemSource(items[0]), "[+]EXTRACT       SIZE  NAME");
    EXPECT_EQ(ArchiveItemSource(items[1]), "[+]-------  ---------  ------------------------");
    // The key stands in the brackets and the size is set flush right: 100 here and 1000 below end
    // in the same column.
    EXPECT_EQ(ArchiveItemSource(items[2]), "[file1]  YES          100  file1");
    EXPECT_EQ(ArchiveItemSource(items[11]), "[file10]  YES         1000  file10");
    for (size_t i = 2; i < items.size(); ++i)
        EXPECT_TRUE(IsMarked(items[i])) << i;
    EXPECT_EQ(CountMarkedFiles(table.get(), items), 10);
}

// Without a file there is nothing to choose, so the two heading lines are left out as well; a null
// table counts as empty.
TEST(ArchiveDisplay, NoFileMemberNoItems) {
    ArchiveList table = MakeTable({Dir("docs"), Data("payload.bin")});
    EXPECT_TRUE(ArchiveDisplayItems(table.get()).empty());
    EXPECT_TRUE(ArchiveDisplayItems(nullptr).empty());
}

TEST(ToggleArchiveEntry, FileLineFlipsAndComesBackHeadingStays) {
    ArchiveList table = MakeTable({File("a", 3), File("b", 4)});
    std::vector<ArchiveListItem> items = ArchiveDisplayItems(table.get());
    const std::vector<ArchiveListItem> before = items;

    EXPECT_EQ(ToggleArchiveEntry(items, {3}), 3);
    // "NO" is padded to the width of "YES", so the size stays in its column when the mark changes.
    EXPECT_EQ(ArchiveItemSource(items[2]), "[a]  NO             3  a");
    EXPECT_EQ(CountMarkedFiles(table.get(), items), 1);
    EXPECT_EQ(ToggleArchiveEntry(items, {3}), 3);
    EXPECT_EQ(ArchiveItemSource(items[2]), ArchiveItemSource(before[2]));

    // A heading answers with its own number like a file line, but its text stays; the number alone
    // does not tell that a mark was flipped.
    for (int heading : {1, 2}) {
        EXPECT_EQ(ToggleArchiveEntry(items, {heading}), heading) << "still deselected";
        EXPECT_EQ(items[heading - 1].text, before[heading - 1].text);
    }
    // 0 stands for nothing toggled: no selection, or a number past the four items.
    EXPECT_EQ(ToggleArchiveEntry(items, {}), 0);
    EXPECT_EQ(ToggleArchiveEntry(items, {9}), 0);

    // First in the order of the selection, not the lowest number: item 4 is unmarked and item 3
    // keeps its mark.
    EXPECT_EQ(ToggleArchiveEntry(items, {4, 3}), 4) << "only the first selected item";
    EXPECT_TRUE(IsMarked(items[2]));
    EXPECT_FALSE(IsMarked(items[3]));
}

TEST(IsDirectoryWanted, OnlyForAMarkedFileBelowIt) {
    ArchiveList table = MakeTable({Dir("docs"), Dir("docs/sub"), File("docs/sub/b"), File("docs/a"),
                                   Dir("doc"), Dir("empty"), File("top")});
    // The member files to unmark, the directory asked about, and whether it has to be made. With
    // docs/a unmarked, docs is still wanted because of docs/sub/b two levels down.
    struct Case {
        std::vector<std::string> unmarked;
        const char* dir;
        int wanted;
    } cases[] = {
        {{}, "docs", 1},
        {{}, "docs/sub", 1},
        {{}, "doc", 0}, // "docs/a" lies not below "doc"
        {{}, "empty", 0},
        {{"docs/a"}, "docs", 1},
        {{"docs/a", "docs/sub/b"}, "docs", 0},
        {{"docs/sub/b"}, "docs/sub", 0},
        {{"top"}, "top", 0},
    };
    for (const Case& c : cases) {
        // Built anew for each case, with everything marked, so the marks of one case do not reach
        // the next.
        std::vector<ArchiveListItem> items = ArchiveDisplayItems(table.get());
        for (const std::string& name : c.unmarked)
            ToggleArchiveEntry(items, {ItemOf(items, name)});
        EXPECT_EQ(IsDirectoryWanted(table.get(), items, c.dir), c.wanted)
            << c.dir << " with " << c.unmarked.size() << " unmarked";
    }
}

TEST(InstallerPaths, JoinAndSplit) {
    EXPECT_EQ(platform_join_path("/opt/vora", "RAVODU.EXE"), "/opt/vora/RAVODU.EXE");
    EXPECT_EQ(platform_join_path("/opt/vora/", "server_data"), "/opt/vora/server_data");
    struct Case {
        const char* binary;
        const char* dir;
        const char* shown;
    } cases[] = {
        {"/opt/vora/RAVODU.EXE", "/opt/vora/", "/opt/vora"},
        {"/opt/vora/", "/opt/vora/", "/opt/vora"},
        {"RAVODU.EXE", "", ""},
    };
    // platform_directory_of keeps the separator at the end, and the shown directory drops it.
    for (const Case& c : cases) {
        EXPECT_EQ(platform_directory_of(c.binary), c.dir) << c.binary;
        EXPECT_EQ(ShownInstallationDirectory(c.binary), c.shown) << c.binary;
    }
    EXPECT_EQ(DirectoryBeforeLastSeparator("/opt/vora/RAVODU.EXE"), "/opt/vora");
    // A name without a separator gives no value, which differs from the empty text the two
    // functions above return for it.
    EXPECT_EQ(DirectoryBeforeLastSeparator("RAVODU.EXE"), std::nullopt);
}
