/*
 * Exercises top-level frames: closing with and without a veto, passing menu commands on to items,
 * the clock in the status line and the wording of the power state. A CallRecorder takes the place
 * of the application's callbacks, and the tests compare what it logged. Frames are destroyed and
 * the events then pumped, because wx deletes top-level windows later, from the event loop. The
 * power cases need no window and read supply directories written under the test home.
 */
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/statusline.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/qzapi_wx/test_kinds.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/statusbr.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Compares pointers without reading through w, so it may be asked after the frame is gone. The id
// has to be fetched while the window still exists.
bool alive(int id, qzHandle w) {
    return qzFindWidgetById(id, false) == w;
}

struct CloseCase {
    const char* what;
    bool veto;
    size_t calls;
    bool stays;
    bool forced = false; // a close that cannot be vetoed
};

TEST(Frames, CloseCallbackMayVeto) {
    const CloseCase cases[] = {
        {"a veto keeps the frame after one call", true, 1, true},
        {"without a veto the callback runs twice and the frame goes", false, 2, false},
        {"a forced close asks once and ignores the veto", true, 1, false, true},
        {"a forced close asks once", false, 1, false, true},
    };
    for (const CloseCase& c : cases) {
        qzHandle frame = qzCreateFrame(nullptr, "closing", 200, 100);
        const int id = frame->window->GetId();
        CallRecorder log;
        // The veto is given through the callback's record: the recorder is told to set word 1 to
        // 0.
        if (c.veto) {
            log.setWord = 1;
            log.setValue = 0;
        }
        const qzCallbackPair pair = log.pair();
        // The resource value is the address of the pair. Both pair and log are locals of the loop
        // body and outlive the close and the event pumping at its end.
        qzSetValue(frame, QZR_DESTROY_CALLBACK, reinterpret_cast<qzWord>(&pair));
        qzManage(frame);
        frame->window->Close(c.forced);
        // For a frame that should stay, the condition never comes true and the wait runs its short
        // limit, giving a wrong close time to show. Otherwise it ends as soon as the frame is
        // gone. The result is ignored because the check below decides.
        qzWaitFor([&] { return !alive(id, frame); }, c.stays ? 200 : 5000);
        EXPECT_EQ(c.calls, log.calls.size()) << c.what;
        for (const auto& call : log.calls) {
            EXPECT_EQ(qzReasonWindowClosed, call.record.word[0]) << c.what;
            EXPECT_EQ(frame, call.widget);
        }
        EXPECT_EQ(c.stays, alive(id, frame)) << c.what;
        // A frame that has closed must not be touched again, so only a surviving one is destroyed.
        if (alive(id, frame))
            frame->window->Destroy();
        qzPumpEvents();
    }
}

// The command is sent to the frame but carries the item's id, and the item's own callback must
// run, without a record.
TEST(Frames, MenuCommandsRunTheItemsCallback) {
    qzHandle frame = qzCreateFrame(nullptr, "menus", 200, 100);
    TestPanel* item = createTestPanel(frame, {0, 0, 1, 1, QZ_PIXEL, 0});
    CallRecorder log;
    qzAddCallback(item, QZR_CALLBACK, CallRecorder::callback, reinterpret_cast<qzWord>(&log));
    wxCommandEvent command(wxEVT_MENU, item->GetId());
    EXPECT_TRUE(frame->window->GetEventHandler()->ProcessEvent(command));
    ASSERT_EQ(1u, log.calls.size());
    EXPECT_EQ(item, log.calls[0].widget);
    EXPECT_FALSE(log.calls[0].hadRecord);
    // An id that belongs to no item still counts as handled, but no callback runs.
    wxCommandEvent unknown(wxEVT_MENU, 4242);
    EXPECT_TRUE(frame->window->GetEventHandler()->ProcessEvent(unknown));
    EXPECT_EQ(1u, log.calls.size());
    frame->window->Destroy();
    qzPumpEvents();
}

TEST(Frames, PlainFramesHaveNoStatusLine) {
    qzHandle frame = qzCreateFrame(nullptr, "plain", 200, 100);
    auto* f = dynamic_cast<qzwxFrame*>(frame);
    EXPECT_EQ(nullptr, f->GetStatusBar());
    EXPECT_EQ(nullptr, f->clockTimer);
    f->Destroy();
    qzPumpEvents();
}

TEST(Frames, ClockShowsInTheSecondField) {
    wxConfigBase* store = qzGetApp()->configStore.get();
    // Written before the frame is created, since the fields are checked right after creation. With
    // the clock on and power off there is one indicator, hence two fields, the second 80 wide.
    store->Write("/VerURA/SysMisc/ClockOn", true);
    store->Write("/VerURA/SysMisc/PowerOn", false);
    auto* frame =
        dynamic_cast<qzwxFrame*>(qzCreateStatusFrame(nullptr, "clock", 300, 200, nullptr));
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, frame->statusLine);
    EXPECT_EQ("status_line", frame->statusLine->GetName());
    EXPECT_EQ(1, frame->indicators);
    ASSERT_EQ(2, frame->statusLine->GetFieldsCount());
    EXPECT_EQ(80, frame->statusLine->GetStatusWidth(1));
    qzManage(frame);
    const std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    EXPECT_TRUE(qzWaitFor([&] {
        return std::regex_match(std::string(frame->statusLine->GetStatusText(1).utf8_str()), time);
    }));
    frame->Destroy();
    qzPumpEvents();
}

void writeSupply(const fs::path& dir, const std::map<std::string, std::string>& files) {
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so each file is complete
    // before it is read.
    for (const auto& [name, value] : files)
        std::ofstream(dir / name) << value << "\n";
}

struct PowerCase {
    const char* what;
    std::string mainsOnline; // empty: no mains supply
    std::string capacity;    // empty: no battery
    std::string status;
    std::string text;
};

// The percentage shows unless the battery is full on mains: 80 while charging gives "AC 80%", but
// 100 with "Full" gives "AC Full". Without a battery the text is "Unknown" even on mains.
TEST(Frames, PowerTextFollowsTheSupplies) {
    const PowerCase cases[] = {
        {"on mains, full", "1", "100", "Full", "AC Full"},
        {"on mains, charging", "1", "80", "Charging", "AC 80%"},
        {"on battery", "0", "57", "Discharging", "Battery 57%"},
        {"battery only", "", "33", "Discharging", "Battery 33%"},
        {"mains without battery", "1", "", "", "Unknown"},
        {"nothing known", "", "", "", "Unknown"},
    };
    int n = 0;
    for (const PowerCase& c : cases) {
        // Each case has its own directory, power1 to power6, so no supply of an earlier case is
        // seen. It is created even when the case writes no supply into it.
        const fs::path root = fs::path(qzTestHome()) / ("power" + std::to_string(++n));
        fs::create_directories(root);
        if (!c.mainsOnline.empty())
            writeSupply(root / "AC", {{"type", "Mains"}, {"online", c.mainsOnline}});
        if (!c.capacity.empty())
            writeSupply(root / "BAT0",
                        {{"type", "Battery"}, {"capacity", c.capacity}, {"status", c.status}});
        EXPECT_EQ(c.text, qzPowerText(qzReadPowerStatus(root.string()))) << c.what;
    }
}

} // namespace
