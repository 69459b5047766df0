/*
 * Checks message boxes, questions and the file and directory choosers by answering each dialog
 * from an expectation instead of a user. wxTEST_DIALOG runs the call, the expectation's OnInvoked
 * records what the dialog holds and returns the answer, and the test then compares the record with
 * the call's result. The mapping of flags and wildcards to wx forms is tested as plain functions
 * from tables. ListedByFilter goes further and shows the real file chooser, so that the mapped
 * wildcards are tried on actual files.
 */
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/dialogs.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/support/gui/choosers.h"
#include "tests/support/gui/gui_harness.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// What a message box showed, and who owned it.
struct SeenBox {
    std::string caption, text;
    long style = 0;
    wxWindow* parent = nullptr;
};

// Records a message box and answers it. OnInvoked is const, so the findings go through a pointer
// to a SeenBox that the test owns and must keep alive until the dialog call is over.
class ExpectBoxSeen : public wxExpectModalBase<wxMessageDialog, ExpectBoxSeen> {
  public:
    ExpectBoxSeen(SeenBox* seen, int answer) : seen_(seen), answer_(answer) {}

  protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        *seen_ = {std::string(dialog->GetCaption().utf8_str()),
                  std::string(dialog->GetMessage().utf8_str()), dialog->GetMessageDialogStyle(),
                  dialog->GetParent()};
        // Becomes what ShowModal gives the code that opened the box.
        return answer_;
    }

  private:
    SeenBox* seen_;
    int answer_;
};

// A shown frame as the application's top window: wx does not make hidden windows owners.
class ShownTopWindow {
  public:
    // The old top window is read in the initializer, before the new frame is created, so that
    // creating the frame cannot change what gets restored.
    ShownTopWindow() : old_(wxTheApp->GetTopWindow()) {
        frame_ = qzCreateFrame(nullptr, "top", 300, 200);
        qzManage(frame_);
        wxTheApp->SetTopWindow(frame_->window);
        qzPumpEvents();
    }
    // The old top window is put back before the frame is destroyed, so the application does not
    // point at a dying window.
    ~ShownTopWindow() {
        wxTheApp->SetTopWindow(old_);
        frame_->window->Destroy();
        qzPumpEvents();
    }
    wxWindow* window() const { return frame_->window; }

  private:
    wxWindow* old_;
    qzHandle frame_;
};

TEST(MessageBox, OneLineUnderItsCaptionWithOkAndTheInformationIcon) {
    ShownTopWindow top;
    const char* lines[] = {"Server info request failed"};
    SeenBox seen;
    wxTEST_DIALOG(qzMessage("SERVER ERROR", lines, 1), ExpectBoxSeen(&seen, wxID_OK));
    EXPECT_EQ("SERVER ERROR", seen.caption);
    EXPECT_EQ("Server info request failed", seen.text);
    // Masking with all the button bits checks two things at once: OK is there, and Yes, No and
    // Cancel are not.
    EXPECT_EQ(wxOK, seen.style & (wxOK | wxYES_NO | wxCANCEL));
    EXPECT_EQ(wxICON_INFORMATION, seen.style & wxICON_MASK);
    EXPECT_EQ(top.window(), seen.parent);
}

TEST(MessageBox, LinesAreJoinedWithoutATrailingNewline) {
    const char* lines[] = {"first", "second", "third"};
    wxTEST_DIALOG(qzMessage("INPUT ERROR", lines, 3),
                  qzExpectBox("INPUT ERROR", "first\nsecond\nthird"));
    // A null entry counts as an empty line, so "a", null, "c" becomes "a", a blank line and "c". A
    // count of 0 gives an empty string whatever the array holds.
    const char* withNull[] = {"a", nullptr, "c"};
    EXPECT_EQ("a\n\nc", qzJoinLines(withNull, 3));
    EXPECT_EQ("", qzJoinLines(lines, 0));
}

TEST(MessageBox, QuestionIsOneOnlyForYes) {
    const char* lines[] = {"Stop the service?"};
    SeenBox seen;
    // Starts at a value that is neither answer, so an assignment that never happened cannot pass
    // for a No.
    int answer = -1;
    wxTEST_DIALOG(answer = qzQuestion("QUESTION", lines, 1), ExpectBoxSeen(&seen, wxID_NO));
    EXPECT_EQ(0, answer);
    EXPECT_EQ(wxYES_NO, seen.style & (wxOK | wxYES_NO | wxCANCEL));
    EXPECT_EQ(wxICON_QUESTION, seen.style & wxICON_MASK);
    wxTEST_DIALOG(answer = qzQuestion("QUESTION", lines, 1), ExpectBoxSeen(&seen, wxID_YES));
    EXPECT_EQ(1, answer);
}

// Each flag is tested on its own or combined, and 0 must map to 0, with no default style slipped
// in.
TEST(FileSelect, FlagsMapToTheWxStyles) {
    const struct {
        int flags;
        long style;
    } cases[] = {
        {0, 0},
        {QZ_FILE_OPEN, wxFD_OPEN},
        {QZ_FILE_SAVE | QZ_FILE_OVERWRITE_PROMPT, wxFD_SAVE | wxFD_OVERWRITE_PROMPT},
        {QZ_FILE_MUST_EXIST, wxFD_FILE_MUST_EXIST},
        {QZ_FILE_OPEN | QZ_FILE_MUST_EXIST, wxFD_OPEN | wxFD_FILE_MUST_EXIST},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.style, qzFileSelectStyle(c.flags)) << c.flags;
}

// Only the pattern half after each bar is extended, never the description. For "Both|a*.*;b*.*"
// the patterns without a dot, a* and b*, are appended after the given ones; for "x*.*;x*" nothing
// is added because x* is already there. A bare "*.*" with no description is extended too, and an
// empty string stays empty.
TEST(FileSelect, PatternsEndingInStarDotStarAlsoTakeNamesWithoutADot) {
    const struct {
        const char* given;
        const char* mapped;
    } cases[] = {
        {"license file (server_data*.*)|server_data*.*|Any (*.*)|*.*",
         "license file (server_data*.*)|server_data*.*;server_data*|Any (*.*)|*.*;*"},
        {"*.*", "*.*;*"},
        {"Both|a*.*;b*.*", "Both|a*.*;b*.*;a*;b*"},
        {"Already|x*.*;x*", "Already|x*.*;x*"},
        {"Text (*.txt)|*.txt", "Text (*.txt)|*.txt"},
        {"All Files (*)|*", "All Files (*)|*"},
        // Nothing plain adds exactly their undotted names: left alone.
        {"Dotted|v1.2*.*|Wild|*foo*.*|One|a?b*.*|Class|[ab]*.*",
         "Dotted|v1.2*.*|Wild|*foo*.*|One|a?b*.*|Class|[ab]*.*"},
        {"Suffix only|*.txt.*", "Suffix only|*.txt.*"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mapped, qzWindowsWildcard(c.given)) << c.given;
}

// Shows the real chooser, takes down what its file view lists under each of its filters in
// turn (once the list is what the test expects, or after the deadline), and cancels it.
class ListedByFilter : public wxExpectModalBase<wxFileDialog, ListedByFilter> {
  public:
    // Each inner list of expected belongs to the filter at the same index and must be sorted,
    // because the names are sorted before they are compared.
    ListedByFilter(const std::vector<std::vector<std::string>>& expected,
                   std::vector<std::vector<std::string>>* listed)
        : expected_(expected), listed_(listed) {}

  protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        // The expectation stands in for the modal call, so the dialog must be shown here for its
        // file view to list anything.
        dialog->Show();
        for (size_t i = 0; i < expected_.size(); ++i) {
            dialog->SetFilterIndex(static_cast<int>(i));
            std::vector<std::string> names;
            // The view is read repeatedly because it may not be filled right after the filter
            // changes. Sorting makes the comparison independent of the view's own order. If the
            // deadline passes, names keeps the last reading, so the test's final comparison shows
            // what was really listed.
            qzWaitFor([&] {
                names = qzChooserListedNames(dialog);
                std::sort(names.begin(), names.end());
                return names == expected_[i];
            });
            listed_->push_back(names);
        }
        dialog->Hide();
        return wxID_CANCEL;
    }

  private:
    std::vector<std::vector<std::string>> expected_;
    std::vector<std::vector<std::string>>* listed_;
};

// Gives each test a shown frame with a form in it, and a folder holding one empty file, a.txt.
class Choosers : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = qzCreateFrame(nullptr, "choosers", 300, 200);
        qzPosition fill{0, 0, 0, 0, QZ_FILL_PARENT, 100};
        form_ = qzCreateForm(frame_, "form", &fill);
        qzManage(frame_);
        qzPumpEvents();
        dir_ = qzTestHome() + "/chooser";
        std::filesystem::create_directories(dir_);
        // Opening for writing creates the file, or empties one left by an earlier test, so
        // repeated set-ups are harmless.
        std::fclose(std::fopen((dir_ + "/a.txt").c_str(), "w"));
    }
    void TearDown() override {
        frame_->window->Destroy();
        qzPumpEvents();
    }
    qzHandle frame_ = nullptr;
    qzHandle form_ = nullptr;
    std::string dir_;
};

TEST_F(Choosers, FileChooserShowsItsSettingsAndHandsBackACopy) {
    qzSeenChooser seen;
    char* path = nullptr;
    wxTEST_DIALOG(path = qzFileSelect(form_, "Pick", dir_.c_str(), nullptr, nullptr,
                                      "Text (*.txt)|*.txt", QZ_FILE_OPEN | QZ_FILE_MUST_EXIST),
                  qzExpectFileChooser(&seen, dir_ + "/a.txt"));
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(dir_ + "/a.txt", std::string(path));
    // The chooser's result is a copy that the caller owns; it is freed only after the comparison
    // above.
    qzFree(path);
    EXPECT_EQ("Pick", seen.message);
    EXPECT_EQ(dir_, seen.directory);
    EXPECT_EQ("Text (*.txt)|*.txt", seen.wildcard);
    EXPECT_EQ(wxFD_OPEN | wxFD_FILE_MUST_EXIST,
              seen.style & (wxFD_OPEN | wxFD_SAVE | wxFD_FILE_MUST_EXIST));
    // The call was given the form, yet the chooser's owner must be the frame around it.
    EXPECT_EQ(frame_->window, seen.parent);
}

TEST_F(Choosers, TheRealChooserListsNamesWithoutADotUnderStarDotStar) {
    const std::string folder = qzTestHome() + "/licenses";
    std::filesystem::create_directories(folder);
    for (const char* name :
         {"server_data", "server_data.new", "server_data.1", "README", "notes.txt", "server.cfg"})
        std::fclose(std::fopen((folder + "/" + name).c_str(), "w"));
    // In the byte order std::sort gives: "README" comes before the lower-case names, and
    // "server.cfg" before "server_data" because a dot sorts before an underscore. The bare
    // "server_data" in the first list has no dot, so it appears only thanks to the added pattern
    // server_data*.
    const std::vector<std::vector<std::string>> expected = {
        {"server_data", "server_data.1", "server_data.new"},
        {"README", "notes.txt", "server.cfg", "server_data", "server_data.1", "server_data.new"},
    };
    std::vector<std::vector<std::string>> listed;
    char* path = nullptr;
    wxTEST_DIALOG(path = qzFileSelect(form_, "Browse for server_data license file", folder.c_str(),
                                      nullptr, nullptr,
                                      "license file (server_data*.*)|server_data*.*|Any (*.*)|*.*",
                                      QZ_FILE_OPEN),
                  ListedByFilter(expected, &listed));
    // ListedByFilter answers with cancel whatever it lists, so no path may come back.
    EXPECT_EQ(nullptr, path);
    EXPECT_EQ(expected, listed) << "first the license filter, then Any";
}

TEST_F(Choosers, CancelledChoosersGiveNothing) {
    qzSeenChooser seen;
    // A non-null marker that is never dereferenced. It shows that a cancelled chooser really
    // returns null, where a variable starting as null would prove nothing.
    char* path = reinterpret_cast<char*>(1);
    wxTEST_DIALOG(path = qzFileSelect(form_, "Pick", dir_.c_str(), nullptr, nullptr, nullptr, 1),
                  qzExpectFileChooser(&seen, ""));
    EXPECT_EQ(nullptr, path);
    path = reinterpret_cast<char*>(1);
    wxTEST_DIALOG(path = qzDirSelect(form_, "Folder", dir_.c_str()), qzExpectDirChooser(&seen, ""));
    EXPECT_EQ(nullptr, path);
    EXPECT_EQ("Folder", seen.message);
    EXPECT_EQ(dir_, seen.directory);
    // Both choosers were recorded in the same object, one for the file and one for the directory.
    EXPECT_EQ(2, seen.shown);
}

TEST_F(Choosers, DirectoryChooserHandsBackACopy) {
    qzSeenChooser seen;
    char* path = nullptr;
    wxTEST_DIALOG(path = qzDirSelect(form_, "Folder", nullptr), qzExpectDirChooser(&seen, dir_));
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(dir_, std::string(path));
    qzFree(path);
}

TEST_F(Choosers, NothingIsShownWhileTheApplicationCloses) {
    // Drops boxes recorded by earlier tests, so the empty list checked at the end speaks for this
    // test alone.
    qzClearTestBoxes();
    const char* lines[] = {"late"};
    // The flag sits in the shared application object. It is cleared again before the first
    // expectation, so no failing check can leave it set for later tests.
    qzGetApp()->exiting = true;
    qzMessage("LATE", lines, 1);
    const int answer = qzQuestion("LATE", lines, 1);
    char* file = qzFileSelect(form_, "Pick", nullptr, nullptr, nullptr, nullptr, 1);
    char* dir = qzDirSelect(form_, "Folder", nullptr);
    qzGetApp()->exiting = false;
    // A question that could not be shown counts as not answered with Yes.
    EXPECT_EQ(0, answer);
    EXPECT_EQ(nullptr, file);
    EXPECT_EQ(nullptr, dir);
    // The harness records every box it answers itself, and cancels choosers loudly.
    EXPECT_TRUE(qzTestBoxes().empty());
}

} // namespace
