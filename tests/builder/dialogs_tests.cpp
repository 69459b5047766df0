#include "builder/form_builder.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/qzwxbuttons.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/gui_harness/choosers.h"
#include "tests/gui_harness/gui_harness.h"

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
    const char* lines[] = {"one", "two", "three"};
    wxTEST_DIALOG(SimpleMessageLines("KILL ERROR", lines, 3),
                  qzExpectBox("KILL ERROR", "one\ntwo\nthree"));
}

TEST(SimpleMessages, NoMoreThan32LinesAreRead) {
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
    static int calls = 0, later = 0;
    calls = later = 0;
    SimpleTimeout(
        10, [](void* data) { ++*static_cast<int*>(data); }, &calls);
    SimpleTimeout(0, nullptr, nullptr); // nothing to call
    ASSERT_TRUE(qzWaitFor([] { return calls == 1; }));
    // A timer due later has fired, and the first has not come again.
    SimpleTimeout(
        60, [](void* data) { ++*static_cast<int*>(data); }, &later);
    ASSERT_TRUE(qzWaitFor([] { return later == 1; }));
    EXPECT_EQ(1, calls);
}

// A described form whose button and input get toolkit widgets made here.
class Browse : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = qzCreateFrame(nullptr, "browse", 400, 200);
        qzPosition fill{0, 0, 0, 0, QZ_FILL_PARENT, 100};
        form_ = qzCreateForm(frame_, "form", &fill);
        qzManage(frame_);
        qzPumpEvents();
        dir_ = qzTestHome() + "/browse";
        std::filesystem::create_directories(dir_ + "/start");
        file_ = dir_ + "/license.dat";
        std::fclose(std::fopen(file_.c_str(), "w"));
        BeginSimpleWidgets(form_);
        input_ = SimpleTextInput("path", "File:", 30);
        button_ = SimpleButton("browse", nullptr, "Browse");
    }
    void TearDown() override {
        FreeSimpleWidgets();
        frame_->window->Destroy();
        qzPumpEvents();
    }
    void giveButtonItsWidget() {
        qzPosition pos{10, 10, 100, 30, QZ_PIXEL, 0};
        button_->native = qzCreateButton(form_, "Browse", &pos, nullptr, nullptr, nullptr);
    }
    void press() {
        auto* toggle = static_cast<wxToggleButton*>(button_->native->window);
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, toggle->GetId());
        event.SetEventObject(toggle);
        event.SetInt(1);
        toggle->GetEventHandler()->ProcessEvent(event);
    }
    std::string inputText() { return input_->GetText(input_).value_or("(none)"); }

    qzHandle frame_ = nullptr, form_ = nullptr;
    SimpleWidget *input_ = nullptr, *button_ = nullptr;
    std::string dir_, file_;
};

TEST_F(Browse, FileBrowseOpensInTheDirectoryOfTheFileInTheInput) {
    giveButtonItsWidget();
    SimpleBrowseFile(input_, button_, "License File", (dir_ + "/start").c_str(), nullptr, 0);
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
    giveButtonItsWidget();
    SimpleBrowseFile(input_, button_, nullptr, (dir_ + "/start").c_str(), "Data (*.dat)|*.dat", 1);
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
    giveButtonItsWidget();
    SimpleBrowseDirectory(input_, button_, "Install Directory", ".");
    qzSeenChooser seen;
    wxTEST_DIALOG(press(), qzExpectDirChooser(&seen, dir_));
    EXPECT_EQ(std::filesystem::current_path().string(), seen.directory);
    EXPECT_EQ(dir_, inputText());
    // Now the input's text is where it starts.
    wxTEST_DIALOG(press(), qzExpectDirChooser(&seen, ""));
    EXPECT_EQ(dir_, seen.directory);
    EXPECT_EQ(dir_, inputText());
}

TEST_F(Browse, ABindingMadeBeforeTheButtonExistsWaitsOnTheStack) {
    SimpleBrowseDirectory(input_, button_, "Install Directory", dir_.c_str());
    SimpleWidget* binding = SimpleNewestRecord();
    ASSERT_EQ(SimpleKindBrowseDirectory, binding->kind);
    ASSERT_NE(nullptr, binding->Attach);
    binding->Attach(binding); // before the button is realized: nothing to attach to
    giveButtonItsWidget();
    binding->Attach(binding); // as realization does
    qzSeenChooser seen;
    wxTEST_DIALOG(press(), qzExpectDirChooser(&seen, ""));
    EXPECT_EQ(dir_, seen.directory);
}

TEST_F(Browse, NothingIsBoundWithoutBothRecords) {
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
        EXPECT_EQ(c.style, seen.style & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT |
                                         wxFD_FILE_MUST_EXIST))
            << c.flags;
    }
}

} // namespace
