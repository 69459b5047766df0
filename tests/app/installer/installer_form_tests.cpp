// The installer form under Xvfb: built from an archive packed by vora-pack, as the start-up
// builds it, and driven through its widgets. The service cases run against the private systemd
// user instance of scripts/with-user-systemd.
#include "admin/installer/installer_state.h"
#include "app/app_state.h"
#include "app/installer/installer_form.h"
#include "builder/form_builder.h"
#include "installer_test_util.h"
#include "platform/last_error.h"
#include "private_systemd.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/qzwxlist.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"
#include "service/service_control.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/tglbtn.h>

#include <cstdlib>

namespace {

// Both texts must match the form's own, since the tests compare whole boxes and TearDown counts
// finished extractions by the title.
const char kSuccessBox[] = "RAVODU ARCHIVE EXTRACTION SUCCESSFUL";
const char kSuccessText[] = "There were no errors reported during extraction";

// Builds the real form over an archive packed for the test and works it through its widgets. The
// form keeps its state in the global TheAppState() and the builder's widget records, so each test
// builds its own form and TearDown clears both. Helpers that use ASSERT return from themselves
// only, which is why tests wrap the building ones in ASSERT_NO_FATAL_FAILURE.
struct InstallerForm : InstallerDir {
    // Owns the archive's table, to which TheAppState() holds a plain pointer while the form is in
    // use.
    OpenInstaller installer;
    qzHandle frame = nullptr;

    void SetUp() override {
        InstallerDir::SetUp();
        // Asking here runs the one-time probe before the test does anything, so its box cannot mix
        // with the test's own.
        BoxesShown();
        qzClearTestBoxes();
    }
    void TearDown() override {
        // The extractions that finished have each started an opener to wait for.
        for (const qzTestBox& box : qzTestBoxes())
            if (box.title == kSuccessBox || box.title == "RAVODU ARCHIVE EXTRACTION WITH ERRORS!")
                ++recorded.extractions_finished;
        // The window goes first, then the widget records, then the state they used. Destroy on a
        // wx frame only schedules the deletion, so the events are pumped to carry it out while the
        // records still exist. The frame is null when a test stopped before Build made it.
        if (frame) {
            frame->window->Destroy();
            qzPumpEvents();
        }
        FreeSimpleWidgets();
        // Drops the pointers to the table and the widgets, so the next test starts from an empty
        // state.
        TheAppState() = AppState{};
        InstallerDir::TearDown();
    }

    // Packs files f1 ... fN (modes taken in turn from a few) and builds the form over them.
    void BuildOverFiles(int count) {
        std::vector<PackMember> members;
        for (int i = 1; i <= count; ++i) {
            const std::string name = "f" + std::to_string(i);
            WriteFile(root / name, "content of " + name + "\n");
            members.push_back({"file", name, ModeOf(i), root / name});
        }
        ASSERT_TRUE(PackArchive(members, root / "setup"));
        Build(root / "setup");
    }
    static std::string ModeOf(int i) {
        static const char* modes[] = {"0755", "0644", "0600", "0640", "0700"};
        // The index is i % 5, so f1 gets 0644, f4 gets 0700 and f5 starts again at 0755; ten files
        // use each mode twice.
        return modes[i % 5];
    }

    // What the start-up does: the archive in the state, the form between Begin and End.
    void Build(const fs::path& archive) {
        ASSERT_TRUE(installer.Open(archive));
        AppState& app = TheAppState();
        // BuildInstallerForm takes no arguments and works from the global state, so the table and
        // the file must be there before it runs.
        app.archiveTable = installer.table.get();
        app.archiveFile = installer.file;
        frame = qzCreateFrame(nullptr, "installer", 500, 500);
        qzPosition fill{0, 0, 0, 0, QZ_PIXEL, 100};
        qzHandle form = qzCreateForm(frame, "form", &fill);
        BeginSimpleWidgets(form);
        BuildInstallerForm();
        FitSimpleWidgets();
        EndSimpleWidgets();
        qzManage(frame);
        qzPumpEvents();
    }

    static SimpleWidget* Find(const char* name) { return SimpleFind(name); }

    // The texts the toolkit list shows.
    static std::vector<std::string> ShownLines() {
        std::vector<std::string> lines;
        SimpleWidget* list = TheAppState().archiveDisplay;
        if (!list || !list->native)
            return lines;
        char** texts = nullptr;
        int count = 0;
        qzListGetItems(list->native, &texts, &count);
        for (int i = 0; i < count; ++i) {
            // The text is copied before it is freed. The toolkit hands over both the strings and
            // the array that holds them, so each string is freed here and the array after the
            // loop.
            lines.push_back(texts[i]);
            qzFree(texts[i]);
        }
        qzFree(texts);
        return lines;
    }

    // A click on line n: the toolkit selects it and tells the list's handler.
    static void ClickLine(int n) { qzListSelect(TheAppState().archiveDisplay->native, n, true); }

    // The toolkit's buttons are toggle buttons that come up again after a press.
    static void Press(const char* name) {
        SimpleWidget* button = Find(name);
        ASSERT_TRUE(button && button->native) << name;
        auto* toggle = static_cast<wxToggleButton*>(button->native->window);
        // wx sends no event when SetValue changes a button from code, so the press has to be sent
        // by hand as well.
        toggle->SetValue(true);
        Send(toggle, wxEVT_TOGGLEBUTTON, 1);
    }

    static void Send(wxWindow* window, wxEventType type, int value) {
        wxCommandEvent event(type, window->GetId());
        event.SetEventObject(window);
        event.SetInt(value);
        // ProcessEvent runs the handlers before it returns, so a test can look at files and boxes
        // right after Press or Check.
        window->GetEventHandler()->ProcessEvent(event);
    }

    static void Check(SimpleWidget* toggle) {
        ASSERT_TRUE(toggle && toggle->native);
        auto* box = static_cast<wxCheckBox*>(toggle->native->window);
        // This can only switch the box on, whatever its state was; there is no helper for
        // switching one off.
        box->SetValue(true);
        Send(box, wxEVT_CHECKBOX, 1);
    }

    static void Type(SimpleWidget* input, const std::string& text) {
        ASSERT_TRUE(input && input->SetText);
        // Goes through the widget's own SetText, so no key events are made.
        input->SetText(input, text.c_str());
    }

    // Whether the builder's message boxes reach the screen; the first call shows one to find out.
    static bool BoxesShown() {
        // The static runs the probe once for the whole test program. It clears the boxes before,
        // so that older ones do not count as an answer, and after, so that "PROBE" is not left for
        // a later comparison.
        static const bool shown = [] {
            qzClearTestBoxes();
            const char* line = "probe";
            SimpleMessageLines("PROBE", &line, 1);
            const bool any = !qzTestBoxes().empty();
            qzClearTestBoxes();
            return any;
        }();
        return shown;
    }

    // The boxes shown since the last clear, when boxes are shown at all.
    static void ExpectBoxes(const std::vector<std::string>& expected) {
        // A build that shows no boxes gets a printed note in place of a failure, so the checks of
        // files and services in the same test still count.
        if (BoxesShown())
            EXPECT_EQ(Boxes(), expected);
        else
            std::printf("note: message boxes not shown by this build, not compared\n");
    }

    // The boxes as "title / text" in the order shown.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> shown;
        for (const qzTestBox& box : qzTestBoxes())
            shown.push_back(box.title + " / " + box.text);
        return shown;
    }
};

// Names of the records that are widgets or tables, in creation order.
std::vector<std::string> WidgetNames() {
    std::vector<std::string> names;
    for (const auto& record : SimpleState().widgets)
        if ((record->kind >= SimpleKindLabel && record->kind <= SimpleKindMultiList) ||
            record->kind == SimpleKindTable)
            names.push_back(record->name);
    return names;
}

TEST_F(InstallerForm, TenFilesListedMarkedAndExtractedWithTheirModes) {
    ASSERT_NO_FATAL_FAILURE(BuildOverFiles(10));
    std::vector<std::string> expected = {"EXTRACT       SIZE  NAME",
                                         "-------  ---------  ------------------------"};
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "f" + std::to_string(i);
        char line[80];
        // The size is set right in ten columns, as in the heading. "content of f1\n" has 14 bytes,
        // and f10 has 15 because its name is longer.
        snprintf(line, sizeof line, "  YES   %10zu  %s", ("content of " + name + "\n").size(),
                 name.c_str());
        expected.push_back(line);
    }
    EXPECT_EQ(ShownLines(), expected);
    // The list's heading keys and member keys stay with the items.
    const auto& items = TheAppState().archiveDisplay->items;
    // Two headings and ten members. A heading has "+" for its key and a member has its name.
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[0].value, "+");
    EXPECT_EQ(items[2].value, "f1");

    fs::path out = root / "out";
    fs::create_directories(out);
    Type(TheAppState().extractDirInput, out.string());
    Press("archive_extract");

    ExpectBoxes(std::vector<std::string>{std::string(kSuccessBox) + " / " + kSuccessText});
    for (int i = 1; i <= 10; ++i) {
        const fs::path file = out / ("f" + std::to_string(i));
        EXPECT_EQ(ReadFile(file), "content of f" + std::to_string(i) + "\n");
        // The mode text is read as octal, so "0644" becomes the number that FileMode reports for
        // those bits.
        EXPECT_EQ(FileMode(file), std::stoul(ModeOf(i), nullptr, 8)) << file;
    }
    // A finished extraction leaves the whole process in the target folder, so relative paths mean
    // something else from here on.
    EXPECT_EQ(fs::current_path(), out);
    recorded.extractions_finished = 1;
    EXPECT_EQ(WaitForOpened(), out.string() + " .");
}

TEST_F(InstallerForm, ClickingALineFlipsItsMarkAndAHeadingKeepsItsText) {
    ASSERT_NO_FATAL_FAILURE(BuildOverFiles(3));
    const std::vector<std::string> before = ShownLines();
    ASSERT_EQ(before.size(), 5u);

    ClickLine(4);
    std::vector<std::string> now = ShownLines();
    // "  YES" and "  NO " are both five characters wide, so the flip leaves the size and name
    // columns where they were.
    EXPECT_EQ(now[3].substr(0, 5), "  NO ");
    EXPECT_EQ(now[3].substr(5), before[3].substr(5));
    // The mark in the text carries the choice, not the toolkit's highlight, which the handler
    // takes away again.
    EXPECT_FALSE(qzListIsSelected(TheAppState().archiveDisplay->native, 4)) << "deselected";
    EXPECT_EQ(TheAppState().archiveDisplay->items[3].value, "f2") << "keeps its key";

    ClickLine(4);
    EXPECT_EQ(ShownLines(), before) << "a second click restores the mark";

    ClickLine(1);
    ClickLine(2);
    // Clicks on the two headings change nothing, and the highlight is taken away from them too.
    EXPECT_EQ(ShownLines(), before);
    EXPECT_FALSE(qzListIsSelected(TheAppState().archiveDisplay->native, 1));
}

TEST_F(InstallerForm, UnmarkedLinesAreNotExtracted) {
    ASSERT_NO_FATAL_FAILURE(BuildOverFiles(3));
    fs::path out = root / "out";
    fs::create_directories(out);
    Type(TheAppState().extractDirInput, out.string());

    ClickLine(3); // f1
    Press("archive_extract");
    EXPECT_FALSE(fs::exists(out / "f1"));
    EXPECT_TRUE(fs::exists(out / "f2"));

    for (int n : {4, 5})
        ClickLine(n);
    // Without this the success box of the first extraction would be compared as well.
    qzClearTestBoxes();
    Press("archive_extract");
    ExpectBoxes({"RAVODU ARCHIVE EXTRACTION / You have not chosen any files to extract."});
}

TEST_F(InstallerForm, TypedDirectoriesAreCheckedByEachButton) {
    ASSERT_NO_FATAL_FAILURE(BuildOverFiles(1));
    WriteFile(root / "plain", "x");
    const std::string file = (root / "plain").string(), gone = (root / "gone").string();
    struct Case {
        const char* button;
        SimpleWidget* input;
        std::string typed;
        std::string box;
    };
    const AppState& app = TheAppState();
    // The cases hold the input widgets themselves, so the table can be filled only after the form
    // is built. The missing folder is tried on the install button, the empty text on the extract
    // button, and a plain file on both.
    const Case cases[] = {
        {"archive_extract", app.extractDirInput, file,
         "INVALID EXTRACTION DIRECTORY! / Not a directory:\n" + file},
        {"archive_extract", app.extractDirInput, "",
         "INVALID EXTRACTION DIRECTORY! / You must select a valid directory for extraction."},
        {"archive_install", app.installDirInput, gone,
         "INVALID INSTALLATION DIRECTORY! / Directory does not exist:\n" + gone},
        {"archive_install", app.installDirInput, file,
         "INVALID INSTALLATION DIRECTORY! / Not a directory:\n" + file},
    };
    for (const Case& c : cases) {
        qzClearTestBoxes();
        Type(c.input, c.typed);
        Press(c.button);
        SCOPED_TRACE(std::string(c.button) + " " + c.typed);
        ExpectBoxes({c.box});
    }
    // An extraction that goes ahead changes the current folder, so an unchanged one shows that
    // each press was refused before that step.
    EXPECT_EQ(fs::current_path(), saved_cwd) << "no action went anywhere";
    EXPECT_FALSE(fs::exists(saved_cwd / "f1"));
}

TEST_F(InstallerForm, ArchiveWithoutFilesHasAnEmptyList) {
    WriteFile(root / "blob", "data");
    // Only members of type "file" are listed. With just a directory and a data member the list has
    // no lines at all, not even the headings.
    ASSERT_TRUE(PackArchive({{"dir", "docs", "0755", {}}, {"data", "blob", "0644", root / "blob"}},
                            root / "setup"));
    ASSERT_NO_FATAL_FAILURE(Build(root / "setup"));
    ASSERT_NE(TheAppState().archiveDisplay, nullptr);
    EXPECT_TRUE(TheAppState().archiveDisplay->items.empty());
    EXPECT_TRUE(ShownLines().empty());
    fs::create_directories(root / "out");
    Type(TheAppState().extractDirInput, (root / "out").string());
    Press("archive_extract");
    // An empty list is answered like one with every mark cleared, and the directory member is not
    // made either.
    ExpectBoxes({"RAVODU ARCHIVE EXTRACTION / You have not chosen any files to extract."});
    EXPECT_FALSE(fs::exists(root / "out" / "docs"));
}

// The cases that depend on the service's registration.
struct InstallerFormService : InstallerForm {
    fs::path install; // the existing installation
    std::string server_data = "HOST: localhost\nPORT: " + std::to_string(FreeLoopbackPort()) + "\n";

    void SetUp() override {
        // The skip comes before the base SetUp, so root stays empty; TearDown reads that as
        // nothing to undo, since GoogleTest calls it after a skip as well.
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        InstallerForm::SetUp();
        // Sends the service calls to the user's service manager, here the private instance, rather
        // than the system's.
        setenv("VORA_SERVICE_MANAGER", "user", 1);
        RestoreLauncherDataHome();
        install = root / "install";
        fs::create_directories(install);
    }
    void TearDown() override {
        if (root.empty())
            return;
        // The service is stopped and unregistered before the base class clears up the folder its
        // program runs from. The results are not looked at, because a test may have registered or
        // started nothing.
        ServiceStop(kLicenseServiceName);
        ServiceUninstall(kLicenseServiceName);
        InstallerForm::TearDown();
    }
    // The stand-in server as the registered service, with a license on a free port.
    void MakeInstallation(bool start) {
        fs::copy_file(VORA_SERVICE_EXE, install / "RAVODU.EXE");
        // The license file lies beside the executable, which is where the copy and upgrade tests
        // look for it.
        WriteFile(install / "server_data", server_data);
        ASSERT_EQ(ServiceInstallPath(kLicenseServiceName, (install / "RAVODU.EXE").string()),
                  kServiceInstalled)
            << platform_last_error_text();
        if (start) {
            ASSERT_EQ(ServiceStart(kLicenseServiceName), kServiceStarted)
                << platform_last_error_text();
        }
    }
    void BuildOverServer() {
        WriteFile(root / "README.md", "new readme\n");
        // The archive has no server_data, so one found in a target folder after an installation
        // did not come from the archive.
        ASSERT_TRUE(PackArchive({{"file", "RAVODU.EXE", "0755", VORA_SERVICE_EXE},
                                 {"file", "README.md", "0644", root / "README.md"}},
                                root / "setup"));
        Build(root / "setup");
    }
};

TEST_F(InstallerFormService, WithoutServiceNoUpgradeAndInstallCreatesIt) {
    ASSERT_NO_FATAL_FAILURE(BuildOverServer());
    EXPECT_EQ(WidgetNames(),
              (std::vector<std::string>{
                  "archive_table", "archive_display_list", "archive_extract_head",
                  "archive_extract_table", "archive_extract", "archive_extract_dir",
                  "archive_extract_browse", "archive_install_head2", "archive_install_table",
                  "archive_install", "archive_install_dir", "archive_install_browse"}));
    // With no service registered there is nothing to upgrade, point elsewhere or copy a license
    // from, so these pointers stay null and must be checked before use.
    EXPECT_EQ(TheAppState().upgradeRestartToggle, nullptr);
    EXPECT_EQ(TheAppState().reregisterToggle, nullptr);
    EXPECT_EQ(TheAppState().copyLicenseToggle, nullptr);

    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    const std::string exe = (fresh / "RAVODU.EXE").string();
    Type(TheAppState().installDirInput, fresh.string());
    Press("archive_install");
    // Installing without a service shows a second box after the extraction's, naming the
    // executable that is being registered.
    ExpectBoxes((std::vector<std::string>{std::string(kSuccessBox) + " / " + kSuccessText,
                                          "DEBUG! / Installing Service:\n" + exe}));
    EXPECT_EQ(ServiceGetBinaryPath(kLicenseServiceName), exe);
    EXPECT_EQ(ReadFile(fresh / "README.md"), "new readme\n");
}

TEST_F(InstallerFormService, StoppedServiceHasUpgradeAndInstallToggles) {
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(false));
    ASSERT_NO_FATAL_FAILURE(BuildOverServer());
    // A registered service adds the upgrade part before the install part and two checkboxes after
    // it. The restart checkbox is missing because it needs a running service.
    EXPECT_EQ(WidgetNames(), (std::vector<std::string>{
                                 "archive_table", "archive_display_list", "archive_extract_head",
                                 "archive_extract_table", "archive_extract", "archive_extract_dir",
                                 "archive_extract_browse", "archive_install_head1",
                                 "archive_upgrade_table", "archive_upgrade", "archive_label1",
                                 "archive_install_head2", "archive_install_table",
                                 "archive_install", "archive_install_dir", "archive_install_browse",
                                 "archive_install_reregister", "archive_install_copylic"}));
    ASSERT_NE(Find("archive_label1"), nullptr);
    // The label shows the folder of the registered executable, without the file name.
    EXPECT_EQ(Find("archive_label1")->text, install.string());
    EXPECT_EQ(TheAppState().upgradeRestartToggle, nullptr) << "not running";
    ASSERT_NE(TheAppState().copyLicenseToggle, nullptr);
    EXPECT_EQ(TheAppState().copyLicenseToggle->GetState(TheAppState().copyLicenseToggle), 0);

    // A new copy with the license and the service pointed at it.
    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    Type(TheAppState().installDirInput, fresh.string());
    Check(TheAppState().copyLicenseToggle);
    Check(TheAppState().reregisterToggle);
    Press("archive_install");
    // With a service already registered there is no "Installing Service" box; the checkbox makes
    // the existing registration point to the new copy.
    ExpectBoxes(std::vector<std::string>{std::string(kSuccessBox) + " / " + kSuccessText});
    EXPECT_EQ(ReadFile(fresh / "server_data"), ReadFile(install / "server_data"));
    EXPECT_EQ(ServiceGetBinaryPath(kLicenseServiceName), (fresh / "RAVODU.EXE").string());
}

TEST_F(InstallerFormService, UpgradeWithRestartReplacesTheRunningInstallation) {
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(true));
    // The old text differs from the packed one, so the comparison below shows that the upgrade
    // replaced the file.
    WriteFile(install / "README.md", "old readme\n");
    ASSERT_NO_FATAL_FAILURE(BuildOverServer());
    ASSERT_NE(TheAppState().upgradeRestartToggle, nullptr) << "running";
    Check(TheAppState().upgradeRestartToggle);
    Press("archive_upgrade");
    ExpectBoxes(std::vector<std::string>{std::string(kSuccessBox) + " / " + kSuccessText});
    EXPECT_EQ(ReadFile(install / "README.md"), "new readme\n");
    // The upgrade writes over what the archive holds and leaves the license file as it was.
    EXPECT_EQ(ReadFile(install / "server_data"), server_data);
    // The service was running before the upgrade and must be running again after it, now from the
    // replaced files.
    EXPECT_EQ(ServiceQueryState(kLicenseServiceName), kServiceStateRunning);
}

} // namespace
