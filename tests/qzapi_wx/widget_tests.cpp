#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/qzapi_wx/fatal.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <cstring>

namespace {

// A child widget kind of the tests' own, built the way every toolkit kind is.
class TestPanel : public wxPanel, public qzCBWidget {
  public:
    TestPanel(wxWindow* parent, const std::string& name)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
          qzCBWidget(name) {}
    ~TestPanel() override { qzReleaseWidget(this); }
};

qzHandle createPanel(qzHandle parent, const std::string& name) {
    auto* panel = new TestPanel(parent->window, name);
    qzBindWidget(panel, panel);
    return panel;
}

struct CallLog {
    int calls = 0;
    qzWord userData = 0;
    qzHandle widget = nullptr;
    bool hadRecord = false;
    qzWord reason = 0, word1 = 0;
};

void logCall(qzHandle w, qzWord clientData, qzCallbackRecord* record) {
    auto* log = reinterpret_cast<CallLog*>(clientData);
    ++log->calls;
    log->widget = w;
    log->hadRecord = record != nullptr;
    qzGetValue(w, QZR_USER_DATA, &log->userData); // the whole widget is still there
    if (record != nullptr) {
        log->reason = record->word[0];
        log->word1 = record->word[1];
    }
}

class Widgets : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = qzCreateFrame(nullptr, "widgets", 320, 200);
        frameId_ = frame_->boundId;
    }
    // Tests may destroy the frame themselves.
    void TearDown() override {
        if (qzFindWidgetById(frameId_, false) == frame_)
            frame_->window->Destroy();
        qzPumpEvents();
    }
    int frameId() const { return frameId_; }
    qzWord get(qzHandle w, int resource) {
        qzWord v = 0;
        qzGetValue(w, resource, &v);
        return v;
    }
    qzHandle frame_ = nullptr;
    int frameId_ = 0;
};

TEST_F(Widgets, FrameCreationBindsAHiddenTitledFrame) {
    ASSERT_NE(nullptr, frame_);
    EXPECT_EQ("frame", frame_->window->GetName());
    EXPECT_EQ("widgets", frame_->name);
    EXPECT_EQ("widgets", frame_->window->GetLabel());
    EXPECT_FALSE(qzIsManaged(frame_));
    EXPECT_LT(frameId(), 0) << "windows get ids from wx";
    EXPECT_EQ(frame_, qzFindWidgetById(frameId(), false));
    EXPECT_EQ(frame_, qzWidgetOfWindow(frame_->window));
    qzSetValue(frame_, QZR_TITLE, reinterpret_cast<qzWord>("new title"));
    EXPECT_EQ("new title", frame_->window->GetLabel());
    EXPECT_EQ("widgets", frame_->name) << "the title is not the name";
}

TEST_F(Widgets, FindByIdWithoutComplaintGivesNull) {
    EXPECT_EQ(nullptr, qzFindWidgetById(123456, false));
}

TEST_F(Widgets, FindByIdWithComplaintEndsTheProgram) {
    const qzChildResult r = qzRunInChild("find", [] { qzFindWidgetById(123456, true); });
    expectRuntimeError(r, "Sought ID not found in map!");
}

TEST_F(Widgets, UnknownResourcesEndTheProgram) {
    const qzChildResult set = qzRunInChild("set", [&] { qzSetValue(frame_, 999, 1); });
    expectRuntimeError(set, "Unhandled SetXResVal!");
    const qzChildResult got = qzRunInChild("get", [&] { get(frame_, QZR_CALLBACK); });
    expectRuntimeError(got, "Unhandled GetXResVal!");
    const qzChildResult state = qzRunInChild("state", [&] { qzSetValue(frame_, QZR_STATE, 1); });
    expectRuntimeError(state, "Unhandled SetXResVal!");
}

TEST_F(Widgets, NullHandlesAndASuspendedToolkitDoNothing) {
    qzWord out = 77;
    qzManage(nullptr);
    qzUnmanage(nullptr);
    qzDestroyWidget(nullptr);
    qzSetValue(nullptr, 999, 1); // no report either: the guard comes first
    qzGetValue(nullptr, QZR_WIDTH, &out);
    EXPECT_EQ(77, out);
    EXPECT_FALSE(qzIsManaged(nullptr));
    int x = -5;
    qzGetGeometry(nullptr, &x, &x, &x, &x);
    EXPECT_EQ(-5, x);

    qzSetSuspended(true);
    EXPECT_EQ(nullptr, qzCreateFrame(nullptr, "suspended", 100, 100));
    qzSetValue(frame_, QZR_TITLE, reinterpret_cast<qzWord>("changed"));
    qzManage(frame_);
    EXPECT_EQ(nullptr, qzFindWidgetById(frameId(), false));
    EXPECT_EQ(nullptr, qzGetArgv());
    qzSetSuspended(false);
    EXPECT_EQ("widgets", frame_->window->GetLabel());
    EXPECT_FALSE(qzIsManaged(frame_));
}

struct WidthCase {
    int minWidth, maxWidth, request, expected;
};

TEST_F(Widgets, FrameWidthFollowsItsLimits) {
    const WidthCase cases[] = {
        {-1, -1, 350, 350}, {300, -1, 200, 300}, {-1, 250, 400, 250}, {100, 500, 420, 420}};
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minWidth << " " << c.maxWidth << " " << c.request);
        qzHandle frame = qzCreateFrame(nullptr, "width", 320, 200);
        if (c.minWidth != -1)
            qzSetValue(frame, QZR_MIN_WIDTH, c.minWidth);
        if (c.maxWidth != -1)
            qzSetValue(frame, QZR_MAX_WIDTH, c.maxWidth);
        const int height = static_cast<int>(get(frame, QZR_HEIGHT));
        qzSetValue(frame, QZR_WIDTH, c.request);
        EXPECT_EQ(c.expected, get(frame, QZR_WIDTH));
        EXPECT_EQ(height, get(frame, QZR_HEIGHT)) << "the other dimension stays";
        frame->window->Destroy();
    }
}

TEST_F(Widgets, FrameHeightAndPosition) {
    qzSetValue(frame_, QZR_MIN_HEIGHT, 150);
    qzSetValue(frame_, QZR_HEIGHT, 90);
    EXPECT_EQ(150, get(frame_, QZR_HEIGHT));
    qzSetValue(frame_, QZR_X, 40);
    qzSetValue(frame_, QZR_Y, 60);
    int x, y, w, h;
    qzGetGeometry(frame_, &x, &y, &w, &h);
    EXPECT_EQ(40, x);
    EXPECT_EQ(60, y);
    EXPECT_EQ(150, h);
}

TEST_F(Widgets, CommonResourcesRoundTrip) {
    qzHandle panel = createPanel(frame_, "panel one");
    qzSetValue(panel, QZR_BACKGROUND, 0x00332211);
    EXPECT_EQ(wxColour(0x11, 0x22, 0x33), panel->window->GetBackgroundColour());
    EXPECT_EQ(0x00332211, get(panel, QZR_BACKGROUND));
    qzSetValue(panel, QZR_FOREGROUND, 0x000000FF);
    EXPECT_EQ(0x000000FF, get(panel, QZR_FOREGROUND));
    qzSetValue(panel, QZR_SENSITIVE, 0);
    EXPECT_EQ(0, get(panel, QZR_SENSITIVE));
    qzSetValue(panel, QZR_SENSITIVE, 5);
    EXPECT_EQ(1, get(panel, QZR_SENSITIVE));

    int big = 0;
    qzSetValue(panel, QZR_USER_DATA, reinterpret_cast<qzWord>(&big)); // a full pointer
    EXPECT_EQ(reinterpret_cast<qzWord>(&big), get(panel, QZR_USER_DATA));

    char name[] = "renamed";
    qzSetValue(panel, QZR_NAME, reinterpret_cast<qzWord>(name));
    name[0] = 'X'; // the widget keeps its own copy
    auto* copy = reinterpret_cast<char*>(get(panel, QZR_NAME));
    EXPECT_STREQ("renamed", copy);
    qzFree(copy);
    EXPECT_EQ("panel", panel->window->GetName());
}

TEST_F(Widgets, CallbackPairsAreCopied) {
    qzHandle panel = createPanel(frame_, "callbacks");
    CallLog log;
    qzAddCallback(panel, QZR_CALLBACK, logCall, reinterpret_cast<qzWord>(&log));
    {
        qzCallbackPair temporary{logCall, 42};
        qzSetValue(panel, QZR_FOCUS_CALLBACK, reinterpret_cast<qzWord>(&temporary));
        temporary.clientData = 0;
    }
    const auto* main = reinterpret_cast<const qzCallbackPair*>(get(panel, QZR_CALLBACK));
    EXPECT_EQ(reinterpret_cast<qzWord>(&log), main->clientData);
    const auto* focus = reinterpret_cast<const qzCallbackPair*>(get(panel, QZR_FOCUS_CALLBACK));
    EXPECT_EQ(42, focus->clientData);
    EXPECT_EQ(logCall, focus->function);
}

TEST_F(Widgets, DestroyCallbacksAndTheIdMap) {
    qzHandle panel = createPanel(frame_, "child");
    const int panelId = panel->boundId;
    CallLog childLog, frameLog;
    qzAddCallback(panel, QZR_DESTROY_CALLBACK, logCall, reinterpret_cast<qzWord>(&childLog));
    qzAddCallback(frame_, QZR_DESTROY_CALLBACK, logCall, reinterpret_cast<qzWord>(&frameLog));
    qzSetValue(panel, QZR_USER_DATA, 11);
    qzSetValue(frame_, QZR_USER_DATA, 22);

    qzDestroyWidget(panel);
    EXPECT_EQ(1, childLog.calls);
    EXPECT_FALSE(childLog.hadRecord) << "child windows get no record";
    EXPECT_EQ(11, childLog.userData);
    EXPECT_EQ(nullptr, qzFindWidgetById(panelId, false));

    const int id = frameId();
    qzDestroyWidget(frame_);
    ASSERT_TRUE(qzWaitFor([&] { return frameLog.calls > 0; })) << "frames go at idle time";
    EXPECT_EQ(1, frameLog.calls);
    EXPECT_EQ(frame_, frameLog.widget);
    EXPECT_TRUE(frameLog.hadRecord);
    EXPECT_EQ(6667, frameLog.reason);
    EXPECT_EQ(1, frameLog.word1);
    EXPECT_EQ(22, frameLog.userData);
    EXPECT_EQ(nullptr, qzFindWidgetById(id, false));
}

TEST_F(Widgets, ChildrenGoWithTheirFrame) {
    qzHandle panel = createPanel(frame_, "child");
    const int panelId = panel->boundId;
    frame_->window->Destroy();
    ASSERT_TRUE(qzWaitFor([&] { return qzFindWidgetById(panelId, false) == nullptr; }));
}

TEST_F(Widgets, ManageShowsAndUnmanageHides) {
    qzManage(frame_);
    EXPECT_TRUE(qzIsManaged(frame_));
    qzHandle panel = createPanel(frame_, "shown");
    EXPECT_TRUE(qzIsManaged(panel)) << "child windows start shown";
    qzUnmanage(panel);
    EXPECT_FALSE(qzIsManaged(panel));
    qzManage(panel);
    EXPECT_TRUE(qzIsManaged(panel));
    qzUnmanage(frame_);
    EXPECT_FALSE(qzIsManaged(frame_));
}

TEST_F(Widgets, ExtentOfAScrolledChildSizesTheVirtualArea) {
    auto* scrolled = new wxScrolledWindow(frame_->window);
    auto* panel = new TestPanel(scrolled, "content");
    qzBindWidget(panel, panel);
    qzSetValue(panel, QZR_WIDTH, 700);
    qzSetValue(panel, QZR_HEIGHT, 900);
    EXPECT_EQ(wxSize(700, 900), scrolled->GetVirtualSize());
    EXPECT_EQ(wxSize(700, 900), panel->GetSize());
}

TEST_F(Widgets, SetClientSize) {
    qzSetClientSize(frame_, 250, 120);
    EXPECT_EQ(wxSize(250, 120), frame_->window->GetClientSize());
}

TEST(Argv, EntryZeroIsTheProgram) {
    char** argv = qzGetArgv();
    ASSERT_NE(nullptr, argv);
    EXPECT_NE(nullptr, std::strstr(argv[0], "qzapi_wx_tests"));
}

} // namespace
