// The request page with its license file section, built alone in a notebook tab: GENERATE with
// RAVODU.EXE beside a program of the test's own, and the license file buttons against a service
// installed in the real systemd user instance that scripts/with-user-systemd starts.
#include "admin/request/license_file.h"
#include "admin/service/service_status.h"
#include "app/app_state.h"
#include "app/request/request_page.h"
#include "app/test_hooks.h"
#include "platform/last_error.h"
#include "service/service_control.h"
#include "tests/support/gui/choosers.h"
#include "tests/support/gui/gui_harness.h"

#include "file_size_limit.h"
#include "file_text.h"
#include "page_gui_util.h"
#include "private_systemd.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dirdlg.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Answers the save directory dialog with a path, or cancels it when the path is empty.
qzExpectDirChooser SaveDirectory(const std::string& path) {
    // The expectation keeps a pointer to this record after the function returns, so it has to be
    // static. Calls share it, which is why a test that checks the dialog's message passes a record
    // of its own.
    static qzSeenChooser seen;
    return qzExpectDirChooser(&seen, path);
}

// Links are not followed, so a dangling link counts as present. An error other than a missing path
// counts as present too, which keeps an unreadable path from passing as absent.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

void put_on_clipboard(const std::string& text) {
    // A failed assertion returns from this helper only; the calling test runs on with the
    // clipboard unset, already marked as failed.
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
    wxTheClipboard->Close();
    qzPumpEvents();
}

struct RequestPageGui : ::testing::Test {
    fs::path scratch;
    std::unique_ptr<PageUnderTest> page;

    void SetUp() override {
        scratch = fs::path(qzTestHome()) / "request-page";
        fs::create_directories(scratch);
        page = std::make_unique<PageUnderTest>("vora_infofile_tab", "Request a License",
                                               BuildRequestPage);
    }
    void TearDown() override {
        // The page goes first, while its directories still exist. The places are reset before the
        // next test, because those set by Generate point into the directory removed below.
        page.reset();
        SetRequestPlaces(std::nullopt);
        fs::remove_all(scratch);
        qzClearTestBoxes();
    }
    Lines shown() { return ListLines("infofile_display_list"); }
};

TEST_F(RequestPageGui, LaysOutItsRowsInOrderWithTheirTexts) {
    // The number is the record's kind, and records without a name leave just the number and a
    // space. Adding, moving or renaming a row in the tab changes this list; empty cells do not
    // show up in it.
    EXPECT_EQ(TabRecords("vora_infofile_tab"), (Lines{"18 licfile_table",
                                                      "2 infofile_head1",
                                                      "18 infofile_reqd_data",
                                                      "2 infofile1",
                                                      "4 infofile_company",
                                                      "2 infofile2",
                                                      "4 infofile_email",
                                                      "2 infofile3",
                                                      "4 infofile_phone",
                                                      "2 infofile4",
                                                      "4 infofile_fax",
                                                      "19 ",
                                                      "3 infofile_generate",
                                                      "8 infofile_display_list",
                                                      "23 ",
                                                      "2 licfile_head1",
                                                      "18 licfile_actions",
                                                      "3 licfile_view",
                                                      "3 licfile_import",
                                                      "3 licfile_cimport",
                                                      "19 ",
                                                      "19 "}));
    // The columns are name, label and own text. The GENERATE button has both texts, while the
    // display list has a label only, since its lines are items and not text.
    ExpectRecordTexts({
        {"infofile_head1", "", "LICENSE INFORMATION"},
        {"infofile1", "", "Company Name:"},
        {"infofile2", "", "Email Address:"},
        {"infofile3", "", "Telephone Number:"},
        {"infofile4", "", "Fax Address:"},
        {"infofile_generate", "VORA_SERVER_INFO FILE", "GENERATE"},
        {"infofile_display_list", "Instructions", ""},
        {"licfile_head1", "", "License File"},
        {"licfile_view", "", "View Existing"},
        {"licfile_import", "", "Import License File"},
        {"licfile_cimport", "", "Import Clipboard"},
    });
    for (const char* input :
         {"infofile_company", "infofile_email", "infofile_phone", "infofile_fax"}) {
        EXPECT_EQ(Record(input)->columns, 50) << input;
        EXPECT_EQ(Record(input)->labelText, "") << input;
    }
    const SimpleWidget* contact = Record("infofile_reqd_data");
    // Stops on any other column count, so the alignments of column 0 are read only from the table
    // meant here.
    ASSERT_EQ(contact->container.columns, 2);
    EXPECT_EQ(contact->container.columnAlignH[0], SimpleAlignRight);
    EXPECT_EQ(contact->container.columnAlignV[0], SimpleAlignCenter);
    const SimpleWidget* list = Record("infofile_display_list");
    // Compares pointers: the application state has to hold this very record, not one that looks
    // the same.
    EXPECT_EQ(TheAppState().infofileDisplay, list);
    EXPECT_EQ(list->columns, 70);
    EXPECT_EQ(list->rows, 11);
}

// A program of the test's own with RAVODU.EXE beside it, a private working directory and a
// directory to save into.
struct Generate : RequestPageGui {
    fs::path prog, work, save;

    void SetUp() override {
        // The base goes first because it sets scratch, from which the three directories are
        // derived.
        RequestPageGui::SetUp();
        prog = scratch / "prog";
        work = scratch / "work";
        save = scratch / "save";
        for (const fs::path& dir : {prog, work, save})
            fs::create_directories(dir);
        // Replaces the whole permission set, so group and others have no access whatever the umask
        // was.
        fs::permissions(work, fs::perms::owner_all);
        // An empty file is enough, as it is never run: its path only tells the page in which
        // directory to look for RAVODU.EXE.
        WriteFile(prog / "vora-license-info", "");
        SetRequestPlaces(RequestPlaces{(prog / "vora-license-info").string(), work.string() + "/",
                                       "requests@vendor.test"});
    }
    void contact(const std::string& company, const std::string& email, const std::string& phone,
                 const std::string& fax) {
        SetInputText("infofile_company", company);
        SetInputText("infofile_email", email);
        SetInputText("infofile_phone", phone);
        SetInputText("infofile_fax", fax);
    }
    // Neither server is put in place by SetUp, so a test that calls no server helper runs with
    // RAVODU.EXE missing.
    void real_server() { fs::copy_file(VORA_RAVODU_PATH, prog / "RAVODU.EXE"); }
    // A server that writes the given text, and leaves a mark that it ran.
    void fake_server(const std::string& produced) {
        // The text is kept in a file of its own and copied with cat, so the shell never interprets
        // percent signs, quotes or backslashes in it.
        WriteFile(prog / "produced", produced);
        // Reads its input beside itself through dirname, but writes into the directory it was
        // started in, as a relative name. The result is written as .part and then renamed, so
        // VORA_SERVER_INFO appears complete or not at all to anyone waiting for it.
        WriteFile(prog / "RAVODU.EXE",
                  "#!/bin/sh\n"
                  "touch \"$(dirname \"$0\")/ran\"\n"
                  "cat \"$(dirname \"$0\")/produced\" > VORA_SERVER_INFO.part\n"
                  "mv VORA_SERVER_INFO.part VORA_SERVER_INFO\n");
        fs::permissions(prog / "RAVODU.EXE", fs::perms::owner_all);
    }
    // The display after a successful save. The path is fixed to the save directory, so this fits
    // only tests that choose that directory; the company is the one part that varies.
    Lines instructions(const std::string& company) const {
        return {"EMAIL YOUR REQUEST",
                "------------------",
                "Your VORA_SERVER_INFO request file has been generated:",
                "    " + (save / "VORA_SERVER_INFO").string(),
                "Please email this file, along with complete",
                "details regarding your license request to",
                "    requests@vendor.test",
                "The subject line should be",
                "    SUBJECT: License Request for " + company,
                "Please allow one full business day to process your request."};
    }
};

TEST_F(Generate, RealServerInfoUnderTheContactRows) {
    real_server();
    contact("Acme Widgets", "admin@acme.test", "+1 555 0100", "");
    qzSeenChooser seen;
    // The dialog is modal and blocks inside Press, so its answer has to be set up around the call.
    // The macro also fails the test when the dialog does not come.
    wxTEST_DIALOG(Press("infofile_generate"), qzExpectDirChooser(&seen, save.string()));
    EXPECT_EQ(seen.message, "Save VORA_SERVER_INFO to ...");
    EXPECT_EQ(shown(), instructions("Acme Widgets"));
    // The busy cursor has to be taken back by the time the handler returns.
    EXPECT_FALSE(wxIsBusy());
    std::string saved = ReadFile(save / "VORA_SERVER_INFO");
    // Searching backwards from position 0 can match only there, so this tests how the file starts.
    // The comparison ends at "HOSTNAME: " because what follows depends on the machine. The fax was
    // left empty and is written as N/A.
    EXPECT_EQ(saved.rfind("Acme Widgets\n    EMAIL: admin@acme.test\n      FAX: N/A\n"
                          "TELEPHONE: +1 555 0100\nHOSTNAME: ",
                          0),
              0u)
        << saved;
    // After a successful save the working copy is gone, unlike after a cancelled dialog.
    EXPECT_FALSE(present(work / "VORA_SERVER_INFO.orig"));
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Generate, ProducedLinesFollowTheHeadUnchanged) {
    // The contact rows take the place of the first four produced lines: h1 to h4 vanish, and
    // everything from KEY on is kept, the empty line included. The percent sequences would come
    // out changed if the text were ever used as a format string.
    fake_server("h1\nh2\nh3\nh4\nKEY 100% %s %d\n\n%%last\n");
    contact("Acme", "a@acme.test", "1234", "+1 555 0199");
    wxTEST_DIALOG(Press("infofile_generate"), SaveDirectory(save.string()));
    EXPECT_EQ(shown(), instructions("Acme"));
    EXPECT_EQ(ReadFile(save / "VORA_SERVER_INFO"),
              "Acme\n    EMAIL: a@acme.test\n      FAX: +1 555 0199\nTELEPHONE: 1234\n"
              "KEY 100% %s %d\n\n%%last\n");
}

TEST_F(Generate, MissingRequiredFieldShowsOnlyTheInputError) {
    fake_server("h1\nh2\nh3\nh4\n");
    // Company, email and telephone are each missing once. The second row leaves the fax empty as
    // well, which is no error by itself, as the fax is optional.
    const std::string rows[][4] = {
        {"", "a@b.test", "1", "2"}, {"Acme", "", "1", ""}, {"Acme", "a@b.test", "", "2"}};
    for (const auto& row : rows) {
        contact(row[0], row[1], row[2], row[3]);
        Press("infofile_generate");
        EXPECT_EQ(shown(),
                  (Lines{"INPUT ERROR", "Company, Email and Telephone are Required Fields"}));
    }
    // The fake server leaves this mark as its first act, so its absence after all three presses
    // shows that the fields are checked before the server is started.
    EXPECT_FALSE(present(prog / "ran"));
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Generate, WithoutTheServerBesideTheProgram) {
    // The contact fields are complete here, so the input check passes and the missing server is
    // what stops the request.
    contact("Acme", "a@acme.test", "1234", "");
    Press("infofile_generate");
    EXPECT_EQ(shown(), (Lines{"ERROR - MISSING RAVODU.EXE",
                              "RAVODU.EXE cannot be found with this executable.",
                              (prog / "RAVODU.EXE").string()}));
}

TEST_F(Generate, CancelledDirectoryLeavesTheOrigFile) {
    fake_server("h1\nh2\nh3\nh4\nBODY\n");
    contact("Acme", "a@acme.test", "1234", "");
    wxTEST_DIALOG(Press("infofile_generate"), SaveDirectory(""));
    EXPECT_EQ(shown(), Lines{"SAVE OPERATION ABORTED BY USER."});
    // The file still has its own first lines h1 to h4: the contact rows go into the saved file,
    // not into this one.
    EXPECT_EQ(ReadFile(work / "VORA_SERVER_INFO.orig"), "h1\nh2\nh3\nh4\nBODY\n");
}

// Root writes anywhere, so the unwritable choice is one that no one can write into.
TEST_F(Generate, UnwritableDirectoryGivesTheBoxAndTheDialogAgain) {
    fake_server("h1\nh2\nh3\nh4\nBODY\n");
    contact("Acme", "a@acme.test", "1234", "");
    fs::path missing = scratch / "no-such-dir";
    // One press leads through three dialogs, answered in the order listed. After the box the
    // handler asks for a directory again instead of giving up, so the same generated request is
    // saved by the second answer. The last line of the box is the system's reason, here that of a
    // directory that does not exist.
    wxTEST_DIALOG(Press("infofile_generate"), SaveDirectory(missing.string()),
                  qzExpectBox("CANNOT SAVE FILE", Joined({"Permission denied to save file.",
                                                          (missing / "VORA_SERVER_INFO").string(),
                                                          "No such file or directory"})),
                  SaveDirectory(save.string()));
    EXPECT_EQ(shown(), instructions("Acme"));
    EXPECT_EQ(ReadFile(save / "VORA_SERVER_INFO").substr(0, 5), "Acme\n");
}

// The license file section over a service installed at a directory of the test's own.
struct LicenseSection : RequestPageGui {
    fs::path install;
    fs::path license;

    void SetUp() override {
        // Skipping returns before anything is set up and keeps the test body from running, but
        // TearDown still runs; install then stays empty.
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        RestoreLauncherDataHome();
        RequestPageGui::SetUp();
        install = scratch / "install";
        fs::create_directories(install);
        // Only the path is set. The file does not exist until a test writes or imports it.
        license = install / "server_data";
    }
    void TearDown() override {
        // An empty path means SetUp was skipped and there is no private service manager to talk
        // to. Otherwise the service is removed before the base deletes the directory that holds
        // its program. The result is ignored, since one of the tests installs no service.
        if (!install.empty())
            ServiceUninstall(kLicenseServiceName);
        RequestPageGui::TearDown();
    }
    void install_service() {
        // The page needs an installed service only to learn its directory, so a sleeping script
        // does for the server. With exec, sleep takes over the shell's process and no child is
        // left behind.
        WriteFile(install / "RAVODU.EXE", "#!/bin/sh\nexec sleep 600\n");
        fs::permissions(install / "RAVODU.EXE", fs::perms::owner_all);
        ASSERT_EQ(ServiceInstallPath(kLicenseServiceName, (install / "RAVODU.EXE").string()),
                  kServiceInstalled)
            << platform_last_error_text();
    }
    // The lines shown above imported text, ending in an empty one. They belong to the display only
    // and must not reach the license file.
    Lines import_head(const std::string& source) const {
        return {"*** IMPORT FILE: " + source, "*** EXPORT FILE: " + license.string(), ""};
    }
    // Counts direct entries only; subdirectories are not entered.
    size_t files_in_install() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(install), {}));
    }
};

TEST_F(LicenseSection, WithoutTheServiceEveryButtonOnlyTells) {
    // With text on the clipboard, the clipboard button has something to import, so only the
    // missing service can stop it.
    put_on_clipboard("HOST x\n");
    for (const char* button : {"licfile_view", "licfile_import", "licfile_cimport"}) {
        Press(button);
        // Taking the boxes also clears them, so each button is checked against its own box and not
        // those of the buttons before it.
        EXPECT_EQ(TakeBoxes(),
                  (std::vector<ShownBox>{{"LICENSE FILE",
                                          {"You must install the RAVODU License Service",
                                           "Before using this feature"}}}))
            << button;
        EXPECT_TRUE(shown().empty()) << button;
    }
}

TEST_F(LicenseSection, ViewShowsTheFileWithABracketedLineWhole) {
    install_service();
    // Three line ends in one file: carriage return with line feed, a bare line feed, and none. The
    // display drops the carriage return and still shows the last line, while the file itself must
    // stay byte for byte as it was.
    WriteFile(license, "HOST vora 31010\r\n[FEATURE] one\nlast");
    Press("licfile_view");
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(shown(), (Lines{"**** CURRENT LICENSE FILE: " + license.string() + " ****", "",
                              "HOST vora 31010", "[FEATURE] one", "last"}));
    EXPECT_EQ(ReadFile(license), "HOST vora 31010\r\n[FEATURE] one\nlast");
}

TEST_F(LicenseSection, ClipboardIntoAnInstallationWithoutLicense) {
    install_service();
    put_on_clipboard("HOST vora 31010\r\n[FEATURE] one\r\nlast line");
    Press("licfile_cimport");
    // With no license in place there is nothing to back up, so the single box tells of a new file
    // and no question is asked.
    EXPECT_EQ(TakeBoxes(),
              (std::vector<ShownBox>{
                  {"IMPORT LICENSE", {"Creating new license file:", license.string()}}}));
    Lines expected = import_head("Clipboard");
    for (const char* line : {"HOST vora 31010", "[FEATURE] one", "last line"})
        expected.push_back(line);
    EXPECT_EQ(shown(), expected);
    // Line feeds only, the last line kept, none of the heading written.
    EXPECT_EQ(ReadFile(license), "HOST vora 31010\n[FEATURE] one\nlast line\n");
}

TEST_F(LicenseSection, QuestionNamesTheFirstFreeBackupAndNoChangesNothing) {
    install_service();
    WriteFile(license, "CURRENT\n");
    // With .1 taken, the first free name is .2, which the question has to offer.
    WriteFile(install / "server_data.1", "FIRST BACKUP\n");
    put_on_clipboard("NEW LICENSE\n");
    // The answer No is given explicitly, because the harness would otherwise answer Yes. The
    // second box then reports the cancelled operation.
    wxTEST_DIALOG(Press("licfile_cimport"),
                  qzExpectBox("MODIFY LICENSE FILE",
                              Joined({"Confirm move of", license.string(), "to",
                                      (install / "server_data.2").string()}),
                              wxID_NO),
                  qzExpectBox("IMPORT LICENSE FILE", "Operation Cancelled!"));
    EXPECT_EQ(ReadFile(license), "CURRENT\n");
    EXPECT_EQ(ReadFile(install / "server_data.1"), "FIRST BACKUP\n");
    EXPECT_FALSE(present(install / "server_data.2"));
    // The text to import is listed even though the answer was No, so the list is no sign that a
    // file was written.
    EXPECT_EQ(shown(),
              (Lines{import_head("Clipboard")[0], import_head("Clipboard")[1], "", "NEW LICENSE"}));
}

TEST_F(LicenseSection, YesKeepsTheOldFileAsTheNextBackup) {
    install_service();
    WriteFile(license, "CURRENT\n");
    WriteFile(install / "server_data.1", "FIRST BACKUP\n");
    put_on_clipboard("NEW LICENSE\n");
    Press("licfile_cimport"); // the harness answers Yes
    const std::string backup = (install / "server_data.2").string();
    // The question comes before the report of writing, and both name the same backup path.
    EXPECT_EQ(TakeBoxes(),
              (std::vector<ShownBox>{
                  {"MODIFY LICENSE FILE", {"Confirm move of", license.string(), "to", backup}},
                  {"IMPORT LICENSE",
                   {"Writing New License data to:", license.string(), "Previous file saved to",
                    backup}}}));
    EXPECT_EQ(ReadFile(license), "NEW LICENSE\n");
    // The current file moved to the new backup name and the older backup was left alone, so
    // backups are never written over here.
    EXPECT_EQ(ReadFile(backup), "CURRENT\n");
    EXPECT_EQ(ReadFile(install / "server_data.1"), "FIRST BACKUP\n");
}

TEST_F(LicenseSection, RefusesWhenNoBackupNameIsFree) {
    install_service();
    WriteFile(license, "CURRENT\n");
    // Takes all names from .1 to .999. If the import went on to a higher number it would ask its
    // question and then report the write, and the count of one box below would fail.
    for (int n = 1; n <= 999; ++n)
        WriteFile(install / ("server_data." + std::to_string(n)), "");
    put_on_clipboard("NEW LICENSE\n");
    Press("licfile_cimport");
    std::vector<ShownBox> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "IMPORT LICENSE");
    EXPECT_EQ(ReadFile(license), "CURRENT\n");
}

TEST_F(LicenseSection, ImportsAChosenFile) {
    install_service();
    // Lies outside the installation, so the import has to copy it in. Its name fits the page's
    // filter.
    fs::path chosen = scratch / "server_data.vendor";
    WriteFile(chosen, "HOST vora 31010\r\nFEATURE two\n");
    qzSeenChooser seen;
    wxTEST_DIALOG(
        Press("licfile_import"), qzExpectFileChooser(&seen, chosen.string()),
        qzExpectBox("IMPORT LICENSE", Joined({"Creating new license file:", license.string()})));
    EXPECT_EQ(seen.message, "Browse for server_data license file");
    // The page's filter, its patterns in their Windows meaning.
    EXPECT_EQ(seen.wildcard,
              "license file (server_data*.*)|server_data*.*;server_data*|Any (*.*)|*.*;*");
    // The heading names the chosen path where a clipboard import says "Clipboard"; the rest of the
    // import is the same, carriage returns dropped included.
    Lines expected = import_head(chosen.string());
    expected.push_back("HOST vora 31010");
    expected.push_back("FEATURE two");
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(ReadFile(license), "HOST vora 31010\nFEATURE two\n");
}

// A write that fails leaves the previous license under its own name and nothing beside it.
TEST_F(LicenseSection, AFailedWriteKeepsThePreviousFile) {
    install_service();
    WriteFile(license, "OLD LICENSE\n");
    // This is 101 bytes with the line feed, well over the limit of 16 set below, so the write
    // cannot complete.
    put_on_clipboard(std::string(100, 'x') + "\n");
    {
        // The limit lives only as long as this block, so it covers the import but not the checks
        // and their output.
        FileSizeLimit full(16);
        Press("licfile_cimport"); // Yes to the backup
    }
    std::vector<ShownBox> boxes = TakeBoxes();
    // The question was answered Yes, yet the second box is the failure and not the report of a
    // finished write.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "MODIFY LICENSE FILE");
    EXPECT_EQ(boxes[1], (ShownBox{"IMPORT FILE",
                                  {"Cannot open license file for writing:", license.string(),
                                   "File too large"}}));
    EXPECT_EQ(ReadFile(license), "OLD LICENSE\n");
    // A leftover backup or a half-written new file would make this three.
    EXPECT_EQ(files_in_install(), 2u) << "the license and the service's program, nothing else";
}

} // namespace
