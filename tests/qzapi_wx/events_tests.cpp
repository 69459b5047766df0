/*
 * Feeds synthetic wx events to a test panel and checks the records that reach event handlers,
 * callbacks, filters and application-wide handlers. Events::send delivers mouse events
 * synchronously, so their records can be read straight after it returns. Painting, timers and
 * client messages arrive through the event loop, and those tests wait with qzWaitFor or
 * qzWaitEvent. Filters and timer logs outlive a single test, so the tests that use them clear
 * them.
 */
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/appevents.h"
#include "qzapi_wx/src/drawcontexts.h"
#include "qzapi_wx/src/events.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/records.h"
#include "qzapi_wx/src/timers.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/qzapi_wx/test_kinds.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/dcclient.h>

#include <cstring>

namespace {

class Events : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = qzCreateFrame(nullptr, "events", 300, 200);
        widget_ = createTestPanel(frame_, {10, 10, 100, 80, QZ_PIXEL, 0});
    }
    // The panel is a child of the frame and goes with it, so widget_ needs no deletion of its own.
    void TearDown() override {
        frame_->window->Destroy();
        qzPumpEvents();
    }
    // Sends a mouse event as a click does; returns whether it counted as processed.
    bool send(wxEventType type, int x = 7, int y = 9, int rotation = 0) {
        wxMouseEvent event(type);
        event.SetEventObject(widget_);
        event.SetId(widget_->GetId());
        event.m_x = x;
        event.m_y = y;
        event.m_wheelRotation = rotation;
        // A rotation of 120 against a delta of 120 is one wheel step; the sign gives the
        // direction.
        event.m_wheelDelta = 120;
        return widget_->GetEventHandler()->ProcessEvent(event);
    }
    qzHandle frame_ = nullptr;
    TestPanel* widget_ = nullptr;
    CallRecorder log_;
};

// button and state are the expected words 5 and 4 of the record. The wheel is reported as presses
// of buttons 4 and 5, with no state bit.
struct ButtonCase {
    const char* what;
    wxEventType type;
    int rotation;
    qzWord button, state;
};

TEST_F(Events, ButtonAndWheelRecords) {
    qzAddEventHandler(widget_, qzButtonPressMask, CallRecorder::callback,
                      reinterpret_cast<qzWord>(&log_));
    const ButtonCase cases[] = {
        {"left", wxEVT_LEFT_DOWN, 0, 1, qzButton1Mask},
        {"middle", wxEVT_MIDDLE_DOWN, 0, 2, qzButton2Mask},
        {"right", wxEVT_RIGHT_DOWN, 0, 3, qzButton3Mask},
        {"wheel away from the user", wxEVT_MOUSEWHEEL, 120, 4, 0},
        {"wheel towards the user", wxEVT_MOUSEWHEEL, -120, 5, 0},
    };
    for (const ButtonCase& c : cases) {
        log_.calls.clear();
        // False although the handler was called: a recorded press still counts as unprocessed, so
        // wx goes on with its own handling.
        EXPECT_FALSE(send(c.type, 7, 9, c.rotation)) << c.what;
        ASSERT_EQ(1u, log_.calls.size()) << c.what;
        const qzCallbackRecord& r = log_.calls[0].record;
        EXPECT_EQ(widget_, log_.calls[0].widget);
        EXPECT_EQ(qzXButtonPress, r.word[0]) << c.what;
        // The cast to wxWindow* comes before the cast to an integer, because a base class pointer
        // can differ in value from the pointer to the whole object. Key records carry the qzHandle
        // in this word instead.
        EXPECT_EQ(reinterpret_cast<qzWord>(static_cast<wxWindow*>(widget_)), r.word[1]);
        EXPECT_EQ(7, r.word[2]);
        EXPECT_EQ(9, r.word[3]);
        EXPECT_EQ(c.state, r.word[4]) << c.what;
        EXPECT_EQ(c.button, r.word[5]) << c.what;
    }
}

TEST_F(Events, MotionReportsTheHeldButton) {
    // Presses get their own recorder, so log_ holds nothing but the two motions.
    CallRecorder presses;
    qzAddEventHandler(widget_, qzButtonPressMask, CallRecorder::callback,
                      reinterpret_cast<qzWord>(&presses));
    qzAddEventHandler(widget_, qzPointerMotionMask, CallRecorder::callback,
                      reinterpret_cast<qzWord>(&log_));
    // The motion events carry no button themselves, so the reported state has to come from the
    // press before them. The middle press gives button 2 for the first motion. The right press
    // follows without a middle release, and the second motion reports button 3 alone.
    send(wxEVT_MIDDLE_DOWN);
    send(wxEVT_MOTION, 20, 30);
    send(wxEVT_RIGHT_DOWN);
    send(wxEVT_MOTION, 21, 31);
    ASSERT_EQ(2u, log_.calls.size());
    EXPECT_EQ(qzXMotionNotify, log_.calls[0].record.word[0]);
    EXPECT_EQ(20, log_.calls[0].record.word[2]);
    // The lock bit is masked out so that the keyboard's state on the test machine cannot decide
    // the result.
    EXPECT_EQ(qzButton2Mask, log_.calls[0].record.word[4] & ~qzLockMask);
    EXPECT_EQ(qzButton3Mask, log_.calls[1].record.word[4] & ~qzLockMask);
}

TEST_F(Events, RightReleaseCountsAsProcessed) {
    EXPECT_TRUE(send(wxEVT_RIGHT_UP)) << "also without a handler";
    qzAddEventHandler(widget_, qzButtonReleaseMask, CallRecorder::callback,
                      reinterpret_cast<qzWord>(&log_));
    // Set to 3 beforehand, so that the 0 found after the release shows a reset and not just a
    // starting value.
    qzSetLastPressedButton(3);
    EXPECT_TRUE(send(wxEVT_RIGHT_UP));
    EXPECT_EQ(0, qzLastPressedButton());
    // A left release reaches the handler as well, as the second record, but counts as unprocessed.
    EXPECT_FALSE(send(wxEVT_LEFT_UP));
    ASSERT_EQ(2u, log_.calls.size());
    EXPECT_EQ(qzXButtonRelease, log_.calls[0].record.word[0]);
    EXPECT_EQ(3, log_.calls[0].record.word[5]);
    EXPECT_EQ(1, log_.calls[1].record.word[5]);
    qzRemoveEventHandler(widget_, qzButtonReleaseMask);
    // With the handler removed, this release must leave the count at two.
    send(wxEVT_LEFT_UP);
    EXPECT_EQ(2u, log_.calls.size());
}

TEST_F(Events, KeysResizeAndFocusReachTheirCallbacks) {
    qzAddEventHandler(widget_, qzKeyPressMask | qzKeyReleaseMask, CallRecorder::callback,
                      reinterpret_cast<qzWord>(&log_));
    wxKeyEvent ch(wxEVT_CHAR);
    ch.m_keyCode = 'a';
    ch.SetShiftDown(true);
    widget_->GetEventHandler()->ProcessEvent(ch);
    wxKeyEvent plainDown(wxEVT_KEY_DOWN);
    plainDown.m_keyCode = 'a';
    widget_->GetEventHandler()->ProcessEvent(plainDown); // only Shift and Control downs count
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = 'a';
    widget_->GetEventHandler()->ProcessEvent(up);
    // Three events went in and two records came out: the character and the release. The plain
    // key-down added none.
    ASSERT_EQ(2u, log_.calls.size());
    EXPECT_EQ(qzXKeyPress, log_.calls[0].record.word[0]);
    // Key records name the widget by its qzHandle, so the cast goes to that type and not to
    // wxWindow*.
    EXPECT_EQ(reinterpret_cast<qzWord>(static_cast<qzHandle>(widget_)),
              log_.calls[0].record.word[1]);
    EXPECT_EQ(qzShiftMask, log_.calls[0].record.word[2]);
    EXPECT_EQ('a', log_.calls[0].record.word[3]);
    EXPECT_EQ(qzXKeyRelease, log_.calls[1].record.word[0]);

    CallRecorder resize, focus;
    qzHandle owner = createTestPanel(frame_, {0, 0, 1, 1, QZ_PIXEL, 0});
    widget_->callbackOwner = owner;
    qzAddCallback(widget_, QZR_RESIZE_CALLBACK, CallRecorder::callback,
                  reinterpret_cast<qzWord>(&resize));
    qzAddCallback(widget_, QZR_FOCUS_CALLBACK, CallRecorder::callback,
                  reinterpret_cast<qzWord>(&focus));
    // The change of width produces the one resize call. The event sent by hand afterwards repeats
    // the current size.
    qzSetValue(widget_, QZR_WIDTH, 150);
    wxSizeEvent size(widget_->GetSize());
    widget_->GetEventHandler()->ProcessEvent(size); // same size again: no second call
    ASSERT_EQ(1u, resize.calls.size());
    EXPECT_EQ(qzReasonResize, resize.calls[0].record.word[0]);
    EXPECT_EQ(owner, resize.calls[0].widget) << "reported as its callback owner";
    wxFocusEvent gotFocus(wxEVT_SET_FOCUS);
    widget_->GetEventHandler()->ProcessEvent(gotFocus);
    ASSERT_EQ(1u, focus.calls.size());
    EXPECT_EQ(qzReasonFocus, focus.calls[0].record.word[0]);
}

TEST_F(Events, ExposeHandlersDrawOnTheRegisteredContext) {
    // Static, because a lambda without captures can still reach static variables, while a capture
    // would stop it from converting to a plain function pointer.
    static wxDC* seen = nullptr;
    static qzWord recorded = 0;
    qzAddEventHandler(
        widget_, qzExposureMask,
        [](qzHandle w, qzWord, qzCallbackRecord* r) {
            seen = qzFindDrawContext(w);
            recorded = r->word[7];
        },
        0);
    qzManage(frame_);
    widget_->Refresh();
    // Refresh only marks the area for painting; the handler runs later from the event loop. A
    // recorded value other than 0 shows that it ran and was given a context.
    ASSERT_TRUE(qzWaitFor([] { return recorded != 0; }));
    // Compares addresses only. The context is gone by now, so seen must not be dereferenced.
    EXPECT_EQ(reinterpret_cast<qzWord>(seen), recorded);
    EXPECT_EQ(0, qzDrawContextCount()) << "released after the handler";
}

// One device context serves all the widgets, which shows that entries go by widget and not by
// context. Once the table is full, a further registration returns false and leaves no entry behind
// for that widget.
TEST_F(Events, DrawContextTableHoldsFifty) {
    wxClientDC dc(widget_);
    std::vector<TestPanel*> widgets;
    for (int i = 0; i < qzDrawContextTableSize; ++i) {
        widgets.push_back(createTestPanel(frame_, {0, 0, 1, 1, QZ_PIXEL, 0}));
        ASSERT_TRUE(qzRegisterDrawContext(widgets.back(), &dc, false));
    }
    EXPECT_FALSE(qzRegisterDrawContext(widget_, &dc, false));
    EXPECT_EQ(nullptr, qzFindDrawContext(widget_));
    for (TestPanel* w : widgets)
        qzReleaseDrawContext(w);
    EXPECT_EQ(0, qzDrawContextCount());
}

// Global, because the timer callback gets nothing but a data word. Each test that uses it clears
// it first.
std::vector<int> fired;
void recordTimer(qzWord data, qzCallbackRecord* record) {
    EXPECT_EQ(nullptr, record);
    fired.push_back(static_cast<int>(data));
}

TEST_F(Events, OneShotTimersFireInTheirOrderOnce) {
    fired.clear();
    // Far enough apart that a busy machine pausing between the two calls cannot swap them.
    ASSERT_TRUE(qzAddTimeout(2000, recordTimer, 2000));
    ASSERT_TRUE(qzAddTimeout(50, recordTimer, 50));
    // Both must have fired before the third is added, so 150 can only come last in the list.
    ASSERT_TRUE(qzWaitFor([] { return fired.size() >= 2; }));
    // A third, later timer shows that nothing fires twice before it.
    ASSERT_TRUE(qzAddTimeout(150, recordTimer, 150));
    ASSERT_TRUE(qzWaitFor([] { return fired.size() >= 3; }));
    EXPECT_EQ((std::vector<int>{50, 2000, 150}), fired);
}

// Data words handed to the release function, kept apart from fired so that a test can tell which
// path each timer took.
std::vector<int> released;
void recordRelease(qzWord data) {
    released.push_back(static_cast<int>(data));
}

// Timer 1 fires, so its data is not released. Timer 2 is cancelled an hour before it is due, so
// its data is released and its callback never runs. Timer 3 has no release function, and
// cancelling it must leave no trace in either list.
TEST_F(Events, OnlyATimerCancelledBeforeItFiresReleasesItsData) {
    fired.clear();
    released.clear();
    ASSERT_TRUE(qzAddTimeout(10, recordTimer, 1, recordRelease));
    ASSERT_TRUE(qzWaitFor([] { return fired.size() == 1; }));
    ASSERT_TRUE(qzAddTimeout(3600 * 1000, recordTimer, 2, recordRelease));
    ASSERT_TRUE(qzAddTimeout(3600 * 1000, recordTimer, 3)); // nothing to release
    qzCancelTimeouts();
    qzPumpEvents();
    EXPECT_EQ((std::vector<int>{1}), fired);
    EXPECT_EQ((std::vector<int>{2}), released);
}

// A filter's return value decides the outcome: 1 makes the event count as processed, -1 does not.
// Here the left press has button word 1 and is taken, while the middle press has 2 and is passed
// on, though the filter sees both.
TEST_F(Events, FiltersDecideWhetherAnEventCountsAsProcessed) {
    static std::vector<qzCallbackRecord> seen;
    qzAddEventFilter(widget_, qzXButtonPress, [](qzHandle w, qzCallbackRecord* r) {
        EXPECT_NE(nullptr, w);
        seen.push_back(*r);
        return r->word[5] == 1 ? 1 : -1; // take left presses only
    });
    // Registered for no particular widget and after the first filter, so it would match these
    // presses too if the search went on.
    qzAddEventFilter(nullptr, qzXButtonPress, [](qzHandle, qzCallbackRecord*) {
        ADD_FAILURE() << "only the first matching filter decides";
        return 0;
    });
    EXPECT_TRUE(send(wxEVT_LEFT_DOWN));
    EXPECT_FALSE(send(wxEVT_MIDDLE_DOWN));
    EXPECT_FALSE(send(wxEVT_LEFT_UP)) << "no filter for releases";
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(qzXButtonPress, seen[0].word[0]);
    EXPECT_EQ(7, seen[0].word[2]);
    EXPECT_EQ(2, seen[1].word[5]);
    // Filters are kept in the application object and would otherwise still be active in later
    // tests.
    qzGetApp()->eventFilters.clear();
}

TEST_F(Events, KeyHandlersAndClientMessagesAreApplicationWide) {
    static std::vector<qzCallbackRecord> keys, messages;
    qzAddKeyHandler(qzXKeyRelease, [](qzHandle w, qzWord, qzCallbackRecord* r) {
        // The key event names widget_ as its source, yet an application-wide handler gets a null
        // handle, and word 1 of the record is 0.
        EXPECT_EQ(nullptr, w);
        keys.push_back(*r);
    });
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = 'q';
    up.SetEventObject(widget_);
    widget_->GetEventHandler()->ProcessEvent(up);
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ(qzXKeyRelease, keys[0].word[0]);
    EXPECT_EQ(0, keys[0].word[1]);
    EXPECT_EQ('q', keys[0].word[3]);

    qzSetClientMessageHandler([](qzCallbackRecord* r) { messages.push_back(*r); });
    // Filled with 1 to 36, so that a shifted, shortened or zeroed copy differs. The bytes must
    // arrive unchanged from word 1 of the record onward, after the event type in word 0.
    char data[36];
    for (int i = 0; i < 36; ++i)
        data[i] = static_cast<char>(i + 1);
    qzPostClientMessage(data);
    ASSERT_TRUE(qzWaitFor([] { return !messages.empty(); }));
    EXPECT_EQ(qzXClientMessage, messages[0].word[0]);
    EXPECT_EQ(0, std::memcmp(data, &messages[0].word[1], 36));
}

TEST_F(Events, WaitingCatchesASelectedEvent) {
    qzAddEventHandler(widget_, qzButtonPressMask, CallRecorder::callback,
                      reinterpret_cast<qzWord>(&log_));
    // QueueEvent takes ownership, so the event is made on the heap and not deleted here. It stays
    // pending until the event loop runs inside qzWaitEvent.
    auto* press = new wxMouseEvent(wxEVT_LEFT_DOWN);
    press->SetEventObject(widget_);
    press->m_x = 3;
    widget_->GetEventHandler()->QueueEvent(press);
    const qzCallbackRecord* r = qzWaitEvent(widget_, qzButtonPressMask);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(qzXButtonPress, r->word[0]);
    EXPECT_EQ(3, r->word[2]);
    EXPECT_TRUE(log_.calls.empty()) << "the caught event goes to the waiter only";
    // With nothing queued, the wait ends with null instead of blocking for good.
    EXPECT_EQ(nullptr, qzWaitEvent(widget_, qzButtonPressMask)) << "nothing more came";
}

} // namespace
