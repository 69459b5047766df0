/*
 * Drives the builder's message boxes, one-shot timers and file or directory choosers with scripted
 * answers in place of a user. A dialog test wraps the call in wxTEST_DIALOG, which answers the
 * modal dialog and fails when it doesn't appear. The chooser tests build an input and a button,
 * bind them, press the button by sending its event, then compare what the chooser was opened with
 * and what the input holds afterwards. Timer tests run the event loop themselves, since a timeout
 * is delivered only from there.
 */
#include "qzapi_wx/src/timers.h"
#include "tests/builder/realize_fixture.h"
#include "tests/support/gui/choosers.h"

#include <wx/tglbtn.h>

#include <cstdio>
#include <filesystem>

namespace {

TEST(SimpleMessages, OneLineUnderServerError) {
    wxTEST_DIALOG(SimpleMessage("SERVER ERROR", "Server info request failed", nullptr),
                  qzExpectBox("SERVER ERROR", "Server info request failed"));
}

TEST(SimpleMessages, ThreeLinesWithoutAnEmptyLastLine) {
    wxTEST_DIALOG(SimpleMessage("KILL ERROR", "one", "two", "three", nullptr),
                  qzExpectBox("KILL ERROR", "one\ntwo\nthree"));
    // The array form takes a count instead of a closing null and must join its lines to the same
    // text.
    const char* lines[] = {"one", "two", "three"};
    wxTEST_DIALOG(SimpleMessageLines("KILL ERROR", lines, 3),
                  qzExpectBox("KILL ERROR", "one\ntwo\nthree"));
}

TEST(SimpleMessages, NoMoreThan32LinesAreRead) {
    // Starting from "1" puts a newline only between lines. Item 33 stands before the closing null,
    // so a reader that stopped only at the null would add it and the texts would differ.
    std::string expected = "1";
    for (int i = 2; i <= 32; ++i)
        expected += "\n" + std::to_string(i);
    wxTEST_DIALOG(SimpleMessage("MANY", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11",
                                "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22",
                                "23", "24", "25", "26", "27", "28", "29", "30", "31", "32",
                                "33 is not read", nullptr),
                  qzExpectBox("MANY", expected));
}

TEST(SimpleMessages, QuestionGivesOneOnlyForYes) {
    // Neither answer is -1, so a value that was never assigned can't pass for "no".
    int answer = -1;
    wxTEST_DIALOG(answer = SimpleQuestion("CONFIRM", "Remove the service?", nullptr),
                  qzExpectBox("CONFIRM", "Remove the service?", wxID_NO));
    EXPECT_EQ(0, answer);
    const char* lines[] = {"Remove the service?", "It is running."};
    wxTEST_DIALOG(answer = SimpleQuestionLines("CONFIRM", lines, 2),
                  qzExpectBox("CONFIRM", "Remove the service?\nIt is running.", wxID_YES));
    EXPECT_EQ(1, answer);
}

TEST(SimpleTimers, TheCallComesOnce) {
    // The callbacks are plain function pointers without captures, so the counters must have static
    // storage. They are reset below because they keep their values when the test is repeated in
    // one process.
    static int calls = 0, later = 0;
    calls = later = 0;
    SimpleTimeout(
        10, [](void* data) { ++*static_cast<int*>(data); }, &calls);
    SimpleTimeout(0, nullptr, nullptr); // nothing to call
    // An assertion that stops the test, because the check for a second call means something only
    // after the first has come.
    ASSERT_TRUE(qzWaitFor([] { return calls == 1; }));
    // A timer due later has fired, and the first has not come again.
    SimpleTimeout(
        60, [](void* data) { ++*static_cast<int*>(data); }, &later);
    ASSERT_TRUE(qzWaitFor([] { return later == 1; }));
    EXPECT_EQ(1, calls);
}

// The leak checker of the sanitized suite sees a call that is not given back.
TEST(SimpleTimers, ACallThatNeverComesIsGivenBackWhenTheTimersGo) {
    static int calls = 0;
    calls = 0;
    // An hour is far beyond the test's run, so only the cancel can end this timer. Pumping
    // afterwards gives a wrongly surviving call the chance to show itself.
    SimpleTimeout(
        3600 * 1000, [](void* data) { ++*static_cast<int*>(data); }, &calls);
    qzCancelTimeouts();
    qzPumpEvents();
    EXPECT_EQ(0, calls);
}

// A form with a text input and a button; each test binds them before or after realizing.
class Browse : public RealizedForm {
  protected:
    // The base set-up comes first because it opens the form that the input and button are recorded
    // in. The directories come before the file, since fopen creates no missing directories.
    void SetUp() override {
        RealizedForm::SetUp();
        dir_ = qzTestHome() + "/browse";
        std::filesystem::create_directories(dir_ + "/start");
        file_ = dir_ + "/license.dat";
        std::fclose(std::fopen(file_.c_str(), "w"));
        input_ = SimpleTextInput("path", "File:", 30);
        button_ = SimpleButton("browse", nullptr, "Browse");
    }
    // Needs a realized button, as native is dereferenced. The event is processed before send
    // returns, so the chooser opens inside this call and wxTEST_DIALOG can catch it.
    void press() { send(button_->native->window, wxEVT_TOGGLEBUTTON, 1); }
    // The substitute text keeps an input without text apart from one holding an empty string.
    std::string inputText() { return input_->GetText(input_).value_or("(none)"); }

    SimpleWidget *input_ = nullptr, *button_ = nullptr;
    std::string dir_, file_;
};

TEST_F(Browse, FileBrowseOpensInTheDirectoryOfTheFileInTheInput) {
    realize();
    const size_t records = SimpleState().widgets.size();
    SimpleBrowseFile(input_, button_, "License File", (dir_ + "/start").c_str(), nullptr, 0);
    EXPECT_EQ(records, SimpleState().widgets.size()); // attached at once: nothing to realize
    // Set after binding, so the chooser must read the input when the button is pressed. The path
    // here also takes precedence over the start directory given to the binding.
    input_->SetText(input_, file_.c_str());
    qzSeenChooser seen;
    wxTEST_DIALOG(press(), qzExpectFileChooser(&seen, file_));
    EXPECT_EQ(1, seen.shown);
    EXPECT_EQ(dir_ + "/", seen.directory); // the text cut after its last separator
    EXPECT_EQ("License File", seen.message);
    EXPECT_EQ("All Files (*)|*", seen.wildcard);
    EXPECT_NE(0, seen.style & wxFD_FILE_MUST_EXIST); // flags 0
    EXPECT_EQ(file_, inputText());
}

TEST_F(Browse, FileBrowseOfAWordOpensInTheStartDirectoryAndCancelKeepsTheInput) {
    realize();
    // The null title falls back to "Browse for File", and flags 1 ask for a plain open without the
    // must-exist style.
    SimpleBrowseFile(input_, button_, nullptr, (dir_ + "/start").c_str(), "Data (*.dat)|*.dat", 1);
    // A bare word has no separator and so names no directory, which leaves the binding's start
    // directory in use.
    input_->SetText(input_, "license.dat");
    qzSeenChooser seen;
    wxTEST_DIALOG(press(), qzExpectFileChooser(&seen, ""));
    EXPECT_EQ(dir_ + "/start", seen.directory);
    EXPECT_EQ("Browse for File", seen.message);
    EXPECT_EQ("Data (*.dat)|*.dat", seen.wildcard);
    EXPECT_EQ(wxFD_OPEN, seen.style & (wxFD_OPEN | wxFD_SAVE | wxFD_FILE_MUST_EXIST));
    EXPECT_EQ("license.dat", inputText());
}

TEST_F(Browse, DirectoryBrowseOfAnEmptyInputStartsInTheBindingsDirectory) {
    realize();
    SimpleBrowseDirectory(input_, button_, "Install Directory", ".");
    qzSeenChooser seen;
    wxTEST_DIALOG(press(), qzExpectDirChooser(&seen, dir_));
    // The binding was given ".", yet the chooser must receive the absolute path.
    EXPECT_EQ(std::filesystem::current_path().string(), seen.directory);
    EXPECT_EQ(dir_, inputText());
    // Now the input's text is where it starts.
    wxTEST_DIALOG(press(), qzExpectDirChooser(&seen, ""));
    EXPECT_EQ(dir_, seen.directory);
    EXPECT_EQ(dir_, inputText());
}

TEST_F(Browse, BindingsMadeWhileDescribingAttachAtRealization) {
    SimpleBrowseDirectory(input_, button_, "Install Directory", dir_.c_str());
    // Before realization there is no widget to attach to, so the binding is kept as a record of
    // its own, the newest one.
    ASSERT_EQ(SimpleKindBrowseDirectory, SimpleNewestRecord()->kind);
    SimpleWidget* other = SimpleButton("other", nullptr, "File");
    SimpleBrowseFile(input_, other, "License File", nullptr, nullptr, 1);
    ASSERT_EQ(SimpleKindBrowseFile, SimpleNewestRecord()->kind);
    realize();
    qzSeenChooser seen;
    wxTEST_DIALOG(press(), qzExpectDirChooser(&seen, dir_ + "/start"));
    EXPECT_EQ(dir_, seen.directory);
    EXPECT_EQ(dir_ + "/start", inputText());
    // The live field's text is what the file browse starts from.
    wxTEST_DIALOG(send(other->native->window, wxEVT_TOGGLEBUTTON, 1),
                  qzExpectFileChooser(&seen, file_));
    // The text names an existing directory and is used whole. Cutting it after its last separator,
    // as is done for a file's path, would give the parent.
    EXPECT_EQ(dir_ + "/start", seen.directory);
    EXPECT_EQ(file_, inputText());
}

TEST_F(Browse, NothingIsBoundWithoutBothRecords) {
    // A null input or a null button must leave the record list as it was.
    const size_t before = SimpleState().widgets.size();
    SimpleBrowseFile(nullptr, button_, "x", nullptr, nullptr, 0);
    SimpleBrowseDirectory(input_, nullptr, "x", nullptr);
    EXPECT_EQ(before, SimpleState().widgets.size());
}

TEST(SimpleChoosers, FileDialogFlagsZeroMeanTheFileMustExist) {
    const struct {
        int flags;
        long style;
    } cases[] = {
        {0, wxFD_FILE_MUST_EXIST}, {1, wxFD_OPEN}, {2 | 4, wxFD_SAVE | wxFD_OVERWRITE_PROMPT}};
    for (const auto& c : cases) {
        qzSeenChooser seen;
        wxTEST_DIALOG(SimpleFileDialog(nullptr, "Open", nullptr, "All Files (*)|*", c.flags),
                      qzExpectFileChooser(&seen, ""));
        // The mask leaves only the four bits under test. Flags 0 must give the must-exist bit
        // without the open bit, and flags 6 must give save together with the overwrite prompt.
        EXPECT_EQ(c.style, seen.style & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT |
                                         wxFD_FILE_MUST_EXIST))
            << c.flags;
    }
}

} // namespace
