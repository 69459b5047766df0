/*
 * Checks the toolkit as start-up leaves it: the main form, the measured control sizes, the error
 * reports and the interface log. The tests share one application object and the global qzMetrics
 * record, so a test that changes the top window or HOME puts it back for those that follow.
 * Reports that end the program run through qzRunInChild, which hands back the exit code and error
 * output. Expected sizes are worked out from other measured values, as the absolute numbers depend
 * on font and theme.
 */
#include "platform/environment.h"
#include "qzapi_wx/src/apilog.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/errors.h"
#include "qzapi_wx/src/metrics.h"
#include "qzapi_wx/src/widget.h"
#include "tests/qzapi_wx/fatal.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

TEST(Application, OnInitLeavesTheMainFormOnTopAndTheToolkitActive) {
    qzwxApp* app = qzGetApp();
    ASSERT_NE(nullptr, app);
    ASSERT_NE(nullptr, app->mainWidget);
    EXPECT_EQ(app->mainWidget->window, app->GetTopWindow());
    EXPECT_EQ(2, app->focusMode);
    EXPECT_EQ(2u, *app->qzToolkitState);
    EXPECT_FALSE(app->defaultFont.IsOk());
    EXPECT_TRUE(qzToolkitActive());
}

TEST(Application, TheMeasuringWindowIsGoneBeforeTheMainForm) {
    // wxTopLevelWindows lists hidden windows too, so a measuring window that was only hidden would
    // still be found.
    for (wxWindow* w : wxTopLevelWindows)
        EXPECT_NE("Dummy window", w->GetLabel());
}

TEST(Metrics, AreMeasuredAndDerivedConsistently) {
    const qzMetricsRecord& m = qzMetrics;
    std::printf("unitX %.4f unitY %.4f buttonHeight %d buttonMinWidth %d buttonPadding %d "
                "labelHeight %d choiceHeight %d textHeight %d textPadding %d toggleHeight %d "
                "toggleIndicatorWidth %d menuBarHeight %d gap8Y %d gap8X %d gap2Y %d gap2X %d "
                "gap1Y %d gap4X %d gap4Y %d textLabelOffset %d choiceLabelOffset %d\n",
                m.unitX, m.unitY, m.buttonHeight, m.buttonMinWidth, m.buttonPadding, m.labelHeight,
                m.choiceHeight, m.textHeight, m.textPadding, m.toggleHeight, m.toggleIndicatorWidth,
                m.menuBarHeight, m.gap8Y, m.gap8X, m.gap2Y, m.gap2X, m.gap1Y, m.gap4X, m.gap4Y,
                m.textLabelOffset, m.choiceLabelOffset);
    EXPECT_GT(m.unitX, 0.5);
    EXPECT_GT(m.unitY, 0.5);
    for (int v : {m.buttonHeight, m.buttonMinWidth, m.buttonPadding, m.labelHeight, m.choiceHeight,
                  m.textHeight, m.toggleHeight, m.toggleIndicatorWidth})
        EXPECT_GT(v, 0);
    EXPECT_GE(m.menuBarHeight, 0);
    EXPECT_GE(m.textHeight, m.labelHeight);
    // The text padding is cut off while the gaps are rounded: with unitX 7.6, textPadding is
    // int(30.4) = 30 but gap8X is int(61.3) = 61.
    EXPECT_EQ(static_cast<int>(m.unitX * 4), m.textPadding);
    EXPECT_EQ(static_cast<int>(8 * m.unitX + 0.5), m.gap8X);
    EXPECT_EQ(static_cast<int>(m.unitY + 0.5), m.gap1Y);
    // Half the height difference centres a label beside a choice. The division drops the half:
    // heights 30 and 17 give 6.
    EXPECT_EQ((m.choiceHeight - m.labelHeight) / 2, m.choiceLabelOffset);
}

// The sample radio button is measured without its theme's check mark image; it must still
// measure as a plain one does in the measuring window's bold font.
TEST(Metrics, ToggleSizesAreThoseOfAPlainRadioButton) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "plain radio button");
    // The font is set before the radio button is made, because a child takes its parent's font
    // when it is created.
    frame->SetFont(frame->GetFont().Bold());
    auto* radio = new wxRadioButton(frame, wxID_ANY, " ");
    const wxSize best = radio->GetEffectiveMinSize();
    EXPECT_EQ(best.y, qzMetrics.toggleHeight);
    EXPECT_EQ(best.x, qzMetrics.toggleIndicatorWidth);
    // The frame owns the radio button and deletes it too.
    delete frame;
}

TEST(Metrics, MeasuringFunctionsAddTheControlsPadding) {
    const qzMetricsRecord& m = qzMetrics;
    // An empty label needs less than the minimum, so the minimum width comes back.
    EXPECT_EQ(m.buttonMinWidth, ButtonWidth(""));
    const std::string wide(40, 'W');
    // Forty wide letters lift the button above its minimum width; with a short label the minimum
    // would win and the sum would not hold.
    EXPECT_EQ(LabelWidth(wide) + m.buttonPadding, ButtonWidth(wide)); // same font here
    EXPECT_GT(LabelWidth("wider text"), LabelWidth("text"));
    EXPECT_EQ(m.toggleIndicatorWidth, ToggleWidth(""));
    EXPECT_EQ(m.textPadding, TextFieldWidth(0));
    // Padding is counted once, however many characters there are. With padding 30 and 10 per
    // character, 5 give 80 and 10 give 130, which is 2 * 80 - 30.
    EXPECT_EQ(2 * TextFieldWidth(5) - m.textPadding, TextFieldWidth(10));
    EXPECT_EQ(m.textPadding, NumberFieldWidth(0));
    EXPECT_LE(NumberFieldWidth(8), TextFieldWidth(8)) << "digits are narrower than M";
}

// The measuring functions keep a drawing context for the top window: it must go with that
// window, and a new top window measures the same.
TEST(Metrics, MeasuringOutlivesTheTopWindowItMeasuredOn) {
    qzwxApp* app = qzGetApp();
    wxWindow* main = app->GetTopWindow();
    const int before = LabelWidth("Licenses In Use");
    // Each round changes the top window twice, once by setting a new one and once by deleting it,
    // and measures after both. Several rounds also cover a new frame following a deleted one.
    for (int round = 0; round < 3; ++round) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "measuring top");
        app->SetTopWindow(frame);
        EXPECT_EQ(before, LabelWidth("Licenses In Use"));
        delete frame; // wx falls back to another top window
        EXPECT_EQ(before, LabelWidth("Licenses In Use"));
    }
    app->SetTopWindow(main);
    EXPECT_EQ(before, LabelWidth("Licenses In Use"));
}

TEST(ErrorReports, RuntimeErrorShowsItsBoxAndExitsWithOne) {
    // qzRuntimeError ends the process, so it must run in a child or the test program would go with
    // it.
    const qzChildResult r = qzRunInChild("error", [] { qzRuntimeError("something broke"); });
    expectRuntimeError(r, "something broke");
}

TEST(ErrorReports, AssertReportsFileAndLine) {
    const qzChildResult r = qzRunInChild("assert", [] { qzAssert("wxapi.cpp", 42); });
    expectRuntimeError(r, "QZ-API Assertion failed in wxapi.cpp: 42");
}

TEST(ErrorReports, NothingRunsAfterTheReport) {
    const qzChildResult r = qzRunInChild("after", [] {
        qzRuntimeError("first");
        // This line reaches the error output only if qzRuntimeError returns.
        std::fprintf(stderr, "still running\n");
    });
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ(std::string::npos, r.errorOutput.find("still running"));
}

TEST(ErrorReports, UnhandledExceptionShowsFatal) {
    // The dialog is answered by the expectation, so no user is needed; if no box comes up, the
    // test fails.
    wxTEST_DIALOG(qzGetApp()->OnUnhandledException(),
                  qzExpectBox("Fatal", "Please let VORA know about this problem"));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    // A file that cannot be opened reads as an empty string, so a missing log fails the text
    // checks.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(InterfaceLog, ModeOneLogsToApilogInHomeUntilExit) {
    const fs::path file = fs::path(qzTestHome()) / "apilog.txt";
    // Mode 0 has to be tried first, while no log file exists yet.
    qzStartInterfaceLog(0);
    EXPECT_FALSE(fs::exists(file));
    wxLog* previous = wxLog::GetActiveTarget();
    qzStartInterfaceLog(1);
    wxLogMessage("a line for the log");
    // The end line is written here and the former target put back, so the file is read only
    // afterwards.
    qzEndInterfaceLog();
    EXPECT_EQ(previous, wxLog::GetActiveTarget());
    const std::string text = readFile(file);
    EXPECT_EQ(0u, text.find("Start Log:\n"));
    EXPECT_NE(std::string::npos, text.find("a line for the log"));
    EXPECT_NE(std::string::npos, text.find("End log.\n"));
}

// Without its file the log still runs (to standard error) and ends like one with a file.
TEST(InterfaceLog, WithoutItsFileItIsStartedOnceAndRemovedAtTheEnd) {
    const std::string home = qzTestHome();
    // The folder does not exist, so no apilog.txt can be opened there.
    platform_set_env("HOME", (home + "/no/such/folder").c_str(), true);
    wxLog* previous = wxLog::GetActiveTarget();
    qzStartInterfaceLog(1);
    wxLog* own = wxLog::GetActiveTarget();
    qzStartInterfaceLog(1);
    platform_set_env("HOME", home.c_str(), true);
    EXPECT_NE(previous, own);
    EXPECT_EQ(own, wxLog::GetActiveTarget()) << "a second start stacks no other target";
    EXPECT_EQ(nullptr, qzGetApp()->logFile);
    qzEndInterfaceLog();
    EXPECT_EQ(previous, wxLog::GetActiveTarget());
}

} // namespace
