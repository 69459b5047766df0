// Extracting the marked members of real packed archives into real directories.
#include "admin/installer/installer_extract.h"
#include "admin/installer/installer_install.h"
#include "installer_test_util.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <fstream>

#include <functional>

namespace {

// Fixture that packs members into root/archive, opens that archive and extracts it into target.
// Pack fills installer with the member table and the display items, whose marks decide what is
// extracted; Unmark changes those marks between two extractions. The boxes a call shows end up in
// recorded, where the tests compare them whole.
struct Extraction : InstallerDir {
    fs::path src, target;
    OpenInstaller installer;

    void SetUp() override {
        // The base goes first, because the paths below are built on its root.
        InstallerDir::SetUp();
        src = root / "src";
        target = root / "target";
        fs::create_directories(src);
        fs::create_directories(target);
    }
    // Sources lie in src, apart from target, so a test can ask whether target is still empty.
    fs::path Source(const std::string& name, const std::string& bytes) {
        WriteFile(src / name, bytes);
        return src / name;
    }
    // Needs to run before Unmark or an extraction, since both work on what Open has loaded.
    void Pack(const std::vector<PackMember>& members) {
        ASSERT_TRUE(PackArchive(members, root / "archive"));
        ASSERT_TRUE(installer.Open(root / "archive"));
    }
    // Flips the mark of the line with this key, so a second call for the same name would mark it
    // again.
    void Unmark(const std::string& name) {
        auto& items = installer.state.display;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].key == name) {
                // Items are counted from 1: with the two heading lines at indexes 0 and 1, the
                // first file has index 2 and item number 3. The toggle answers with the number of
                // the item it took.
                int n = static_cast<int>(i) + 1;
                ASSERT_EQ(ToggleArchiveEntry(items, {n}), n);
            }
        }
    }
    // Walks the member table and not the display items, and picks the file members, as directories
    // have no line to unmark.
    void UnmarkAll() {
        for (const ArchiveMember* m = installer.table.get(); m; m = m->next)
            if (m->type == ARCHIVE_FILE)
                Unmark(m->name);
    }
};

// The one box an extraction without errors shows; tests with a kept license add lines to it.
PageMessage Success() {
    return {"RAVODU ARCHIVE EXTRACTION SUCCESSFUL",
            {"There were no errors reported during extraction"}};
}

} // namespace

TEST_F(Extraction, TenMarkedFilesAreWrittenWithTheirModesAndTheFolderOpens) {
    // Two of the modes, 0444 and 0400, deny writing even to the owner, so the content has to
    // arrive although the final mode forbids it. The owner may read under each of the ten, which
    // the content check below needs.
    const char* modes[] = {"0755", "0644", "0600", "0640", "0700",
                           "0444", "0750", "0604", "0755", "0400"};
    std::vector<PackMember> members;
    for (int i = 0; i < 10; ++i) {
        std::string name = "member" + std::to_string(i);
        members.push_back({"file", name, modes[i], Source(name, "content " + name + "\n")});
    }
    Pack(members);
    // Two heading lines and ten files.
    ASSERT_EQ(installer.state.display.size(), 12u);

    ExtractToDirectory(installer.state, recorded.dialogs(), target.string());

    EXPECT_EQ(recorded.messages, std::vector<PageMessage>{Success()});
    for (int i = 0; i < 10; ++i) {
        std::string name = "member" + std::to_string(i);
        EXPECT_EQ(ReadFile(target / name), "content " + name + "\n");
        // Base 8 turns the text "0755" into 493, the number the mode bits make.
        EXPECT_EQ(FileMode(target / name), std::stoul(modes[i], nullptr, 8)) << name;
    }
    // The extraction changes the process's working directory and leaves it in the target; later
    // relative paths of the same process start there.
    EXPECT_EQ(fs::current_path(), target);
    EXPECT_EQ(WaitForOpened(), target.string() + " .");
}

TEST_F(Extraction, TheSameMarksExtractAgain) {
    Pack({{"file", "a", "0644", Source("a", "A")}, {"file", "b", "0644", Source("b", "B")}});
    Unmark("b");
    ExtractToDirectory(installer.state, recorded.dialogs(), target.string());
    // Changed between the two runs, so the second extraction has to overwrite an existing file for
    // the check of "A" to hold.
    WriteFile(target / "a", "changed");
    ExtractToDirectory(installer.state, recorded.dialogs(), target.string());
    EXPECT_EQ(recorded.messages, (std::vector<PageMessage>{Success(), Success()}));
    EXPECT_EQ(ReadFile(target / "a"), "A");
    // The mark removed before the first run still counts in the second: extracting does not reset
    // the marks.
    EXPECT_FALSE(fs::exists(target / "b"));
}

TEST_F(Extraction, NothingMarkedIsRefusedAndWritesNothing) {
    Pack({{"dir", "docs", "0755", {}},
          {"file", "docs/a", "0644", Source("a", "A")},
          {"file", "b", "0644", Source("b", "B")}});
    // Leaves the directory docs without a marked file below it, so not even the directory may
    // appear in the target.
    UnmarkAll();
    ExtractToDirectory(installer.state, recorded.dialogs(), target.string());
    EXPECT_EQ(recorded.messages,
              (std::vector<PageMessage>{
                  {"RAVODU ARCHIVE EXTRACTION", {"You have not chosen any files to extract."}}}));
    EXPECT_TRUE(fs::is_empty(target));
    // ExtractSelectedFiles takes no directory and works in the current one, so the test enters the
    // target itself.
    fs::current_path(target);
    // The result is the number of errors, and a refusal for want of marks counts as one.
    EXPECT_EQ(ExtractSelectedFiles(installer.state, recorded.dialogs()), 1);

    // A state in which no archive was opened gives the same result as one with nothing marked.
    InstallerState none;
    EXPECT_EQ(ExtractSelectedFiles(none, recorded.dialogs()), 1) << "no archive";
}

TEST_F(Extraction, DirectoryOnlyWhenAMarkedFileLiesBelowIt) {
    Pack({{"dir", "docs", "0750", {}},
          {"file", "docs/a", "0640", Source("a", "A")},
          {"dir", "empty", "0755", {}},
          {"file", "top", "0644", Source("top", "T")}});
    ExtractToDirectory(installer.state, recorded.dialogs(), target.string());
    EXPECT_EQ(ReadFile(target / "docs" / "a"), "A");
    // The directory gets the mode packed for it, 0750, and not a default.
    EXPECT_EQ(FileMode(target / "docs"), 0750u);
    EXPECT_FALSE(fs::exists(target / "empty")) << "no file lies below it";

    // A second, empty target is needed because docs already exists in the first one and would hide
    // whether it was made again.
    fs::path second = root / "second";
    fs::create_directories(second);
    Unmark("docs/a");
    ExtractToDirectory(installer.state, recorded.dialogs(), second.string());
    EXPECT_EQ(ReadFile(second / "top"), "T");
    EXPECT_FALSE(fs::exists(second / "docs"));
    EXPECT_EQ(recorded.messages, (std::vector<PageMessage>{Success(), Success()}));
}

TEST_F(Extraction, FailedMembersAreCountedAndTheRestIsExtracted) {
    Pack({{"file", "blocked", "0644", Source("blocked", "X")},
          {"file", "fine", "0644", Source("fine", "F")}});
    // A directory with the member's name is removed to make room for the file, but one that holds
    // something cannot be. The inner directory "full" forces that failure.
    fs::create_directories(target / "blocked" / "full");
    ExtractToDirectory(installer.state, recorded.dialogs(), target.string());
    // One box for the member that failed, then the summary with the count in place of the success
    // box.
    EXPECT_EQ(recorded.messages,
              (std::vector<PageMessage>{{"RAVODU ARCHIVE EXTRACTION ERROR!",
                                         {"**** Warning couldn't extract desired file blocked",
                                          "cannot remove directory by same name to create a file"}},
                                        {"RAVODU ARCHIVE EXTRACTION WITH ERRORS!",
                                         {"There were 1 error(s) during extraction."}}}));
    // Packed after the blocked member, so the run went on past the failure.
    EXPECT_EQ(ReadFile(target / "fine"), "F");
    EXPECT_EQ(WaitForOpened(), target.string() + " .") << "opened after errors too";
}

TEST_F(Extraction, FailedDirectoryIsReported) {
    // Parents are never created, so a directory whose parent is missing cannot be made.
    Pack({{"dir", "gone/docs", "0755", {}}, {"file", "gone/docs/a", "0644", Source("a", "A")}});
    // Member names are resolved against the current directory, so "gone/docs" means
    // target/gone/docs.
    fs::current_path(target);
    // Two errors from one cause: the directory cannot be made without its parent, and the file
    // then has no directory to be opened in. Both are counted and reported in archive order.
    EXPECT_EQ(ExtractSelectedFiles(installer.state, recorded.dialogs()), 2);
    EXPECT_EQ(recorded.messages,
              (std::vector<PageMessage>{{"RAVODU ARCHIVE EXTRACTION ERROR!",
                                         {"**** Warning couldn't create directory gone/docs",
                                          "cannot create named directory"}},
                                        {"RAVODU ARCHIVE EXTRACTION ERROR!",
                                         {"**** Warning couldn't extract desired file gone/docs/a",
                                          "failed to open target file while extracting"}},
                                        {"RAVODU ARCHIVE EXTRACTION WITH ERRORS!",
                                         {"There were 2 error(s) during extraction."}}}));
}

TEST_F(Extraction, TypedDirectoryIsCheckedFirst) {
    Pack({{"file", "a", "0644", Source("a", "A")}});
    WriteFile(root / "plain", "x");
    using Action = std::function<void(const std::optional<std::string>&)>;
    PageDialogs dialogs = recorded.dialogs();
    // Extraction and installation share the check of the typed directory and differ in the title
    // and in the line for a missing choice. Running the same inputs through both keeps them alike.
    struct ActionCase {
        Action run;
        const char* title;
        const char* first_line;
    } actions[] = {
        {[&](const auto& d) { ExtractToDirectory(installer.state, dialogs, d); },
         "INVALID EXTRACTION DIRECTORY!", "You must select a valid directory for extraction."},
        {[&](const auto& d) { InstallNewCopy(installer.state, dialogs, d, true, true); },
         "INVALID INSTALLATION DIRECTORY!", "You must select a valid directory for installation."},
    };
    const std::string missing = (root / "missing").string(), plain = (root / "plain").string();
    for (const ActionCase& a : actions) {
        // No answer and an empty answer give the same line; a path that was typed but cannot be
        // used is named in a second line.
        struct Case {
            std::optional<std::string> typed;
            std::vector<std::string> lines;
        } cases[] = {
            {std::nullopt, {a.first_line}},
            {"", {a.first_line}},
            {missing, {"Directory does not exist:", missing}},
            {plain, {"Not a directory:", plain}},
        };
        for (const Case& c : cases) {
            // The boxes pile up in recorded, so it is emptied before each run to compare one run's
            // boxes alone.
            recorded.messages.clear();
            a.run(c.typed);
            EXPECT_EQ(recorded.messages, (std::vector<PageMessage>{{a.title, c.lines}}))
                << c.typed.value_or("(none)");
            // A refused directory leaves the working directory where it was, so nothing can be
            // extracted into the wrong place.
            EXPECT_EQ(fs::current_path(), saved_cwd);
        }
    }
    EXPECT_FALSE(fs::exists(saved_cwd / "a"));
}

TEST_F(Extraction, DirectoryThatCannotBeEnteredIsReported) {
    if (RunsAsRoot()) { // root enters every directory
        EXPECT_EQ(RerunUnprivileged(), 0) << "as an unprivileged user";
        return;
    }
    // Without the search permission (x) the directory still exists and is a directory, so it
    // passes the earlier checks and fails only when it is entered.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    recorded.messages.clear();
    EXPECT_FALSE(
        EnterTypedDirectory(target.string(), kExtractionDirectoryTexts, recorded.dialogs()));
    EXPECT_EQ(
        recorded.messages,
        (std::vector<PageMessage>{{"CANNOT CD TO DIRECTORY",
                                   {"Cannot change to extraction directory:", target.string()}}}));
    // Gives the search permission back, so the directory can be entered again after the test.
    fs::permissions(target, fs::perms::owner_all);
}

TEST_F(Extraction, RelativeDirectoryGivesItsAbsolutePath) {
    fs::current_path(root);
    // The result has to be absolute: once the call has entered the directory, the typed "target"
    // would mean target/target.
    EXPECT_EQ(EnterTypedDirectory("target", kInstallationDirectoryTexts, recorded.dialogs()),
              target.string());
    EXPECT_EQ(fs::current_path(), target);
    EXPECT_TRUE(recorded.messages.empty());
}

TEST_F(Extraction, AnExistingLicenseIsNeverReplaced) {
    const fs::path program = Source("program", "new program\n");
    const fs::path carried = Source("carried", "LICENSE FROM THE PAYLOAD\n");
    const std::string kept_line = "The existing license file was kept, not replaced:";
    // One payload and target, with the boxes expected from extracting the one into the other.
    struct Case {
        const char* what;
        std::vector<PackMember> license; // the payload's members after the program
        bool licensed;                   // the target holds a license
        std::vector<PageMessage> messages;
    };
    // The success box with two more lines, the notice and the path of the license that was kept.
    auto kept = [&](const fs::path& dir) {
        PageMessage m = Success();
        m.lines.insert(m.lines.end(), {kept_line, (dir / "server_data").string()});
        return std::vector<PageMessage>{m};
    };
    int n = 0;
    // Gives target1, target2 and so on, a fresh directory for each case, so no license or program
    // is left over from the case before.
    auto next_target = [&] { return root / ("target" + std::to_string(++n)); };
    // The directory travels with its case because the expected boxes contain its path.
    std::vector<std::pair<Case, fs::path>> cases;
    // Three spellings of one path. Comparing the member's name with "server_data" as plain text
    // would miss the last two and replace the license.
    for (const char* name : {"server_data", "./server_data", "server_data/"}) {
        fs::path dir = next_target();
        cases.push_back({{name, {{"file", name, "0755", carried}}, true, kept(dir)}, dir});
    }
    {
        fs::path dir = next_target();
        // The existing license is a plain file, so the payload's directory of that name is not
        // made and the file inside it cannot be opened. The count is 1: the member inside is an
        // error, the directory that gave way to the license is not.
        PageMessage errors{"RAVODU ARCHIVE EXTRACTION WITH ERRORS!",
                           {"There were 1 error(s) during extraction.", kept_line,
                            (dir / "server_data").string()}};
        cases.push_back(
            {{"a directory of that name",
              {{"dir", "server_data", "0755", {}}, {"file", "server_data/inner", "0644", carried}},
              true,
              {{"RAVODU ARCHIVE EXTRACTION ERROR!",
                {"**** Warning couldn't extract desired file server_data/inner",
                 "failed to open target file while extracting"}},
               errors}},
             dir});
    }
    {
        fs::path dir = next_target();
        // Without a license in the target there is nothing to protect, and the payload's own is
        // written like other members, with its packed mode.
        cases.push_back(
            {{"no license yet", {{"file", "server_data", "0644", carried}}, false, {Success()}},
             dir});
    }
    for (const auto& [c, dir] : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(dir);
        if (c.licensed) {
            WriteFile(dir / "server_data", "THE CUSTOMER'S LICENSE\n");
            // 0600 differs from the payload's 0755 and 0644, so a license whose mode alone was
            // changed would be noticed.
            fs::permissions(dir / "server_data", fs::perms::owner_read | fs::perms::owner_write);
        }
        std::vector<PackMember> members = {{"file", "RAVODU.EXE", "0755", program}};
        members.insert(members.end(), c.license.begin(), c.license.end());
        // The archive lies beside the target and not in it.
        const fs::path archive = dir.string() + ".setup";
        ASSERT_TRUE(PackArchive(members, archive));
        OpenInstaller payload;
        ASSERT_TRUE(payload.Open(archive));
        recorded.messages.clear();

        ExtractToDirectory(payload.state, recorded.dialogs(), dir.string());

        EXPECT_EQ(recorded.messages, c.messages);
        // Keeping the license does not hold back the rest of the payload.
        EXPECT_EQ(ReadFile(dir / "RAVODU.EXE"), "new program\n");
        if (c.licensed) {
            EXPECT_EQ(ReadFile(dir / "server_data"), "THE CUSTOMER'S LICENSE\n");
            EXPECT_EQ(FileMode(dir / "server_data"), 0600u) << "its mode is kept too";
        } else {
            EXPECT_EQ(ReadFile(dir / "server_data"), "LICENSE FROM THE PAYLOAD\n");
            EXPECT_EQ(FileMode(dir / "server_data"), 0644u);
        }
        EXPECT_EQ(WaitForOpened(), dir.string() + " .");
    }
}

// A payload damaged after it was packed (here one byte of the second member's data) is refused
// before anything is written, the member named.
TEST_F(Extraction, ADamagedPayloadIsRefusedBeforeAnythingIsWritten) {
    ASSERT_TRUE(PackArchive(
        {{"file", "a", "0644", Source("a", "AAAA")}, {"file", "b", "0644", Source("b", "BBBB")}},
        root / "archive"));
    {
        // Opened for reading and writing, because opening for writing alone would empty the
        // archive.
        std::fstream f(root / "archive", std::ios::in | std::ios::out | std::ios::binary);
        // The four bytes of a take offsets 0 to 3 and those of b 4 to 7, so offset 5 is the second
        // byte of b.
        f.seekp(5);
        f.put('X');
    }
    // Opening still succeeds; the damage is found when the extraction starts.
    ASSERT_TRUE(installer.Open(root / "archive"));
    ExtractToDirectory(installer.state, recorded.dialogs(), target.string());
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_EQ(recorded.messages[0].title, "RAVODU ARCHIVE DAMAGED!");
    EXPECT_EQ(recorded.messages[0].lines.at(0), "The payload is damaged at member b");
    // Member a is intact and comes first, yet it is not written either: the check covers the
    // payload before the first file is made.
    EXPECT_TRUE(fs::is_empty(target));
}
