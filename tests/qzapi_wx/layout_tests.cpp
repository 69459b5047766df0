/*
 * Pins down how a qzPosition becomes a window rectangle in each placement mode, and what the
 * special forms (filling, framed, floating) build around their panel. The fixture shows a frame,
 * the tests put forms of known size into it, and the children's rectangles are compared with
 * values worked out by hand. Most placements are read straight after the call, without pumping
 * events; only the floating form needs waiting. Placements that end the program run in a child.
 */
#include "qzapi_wx/src/floating.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/metrics.h"
#include "qzapi_wx/src/sizer.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/qzapi_wx/fatal.h"
#include "tests/qzapi_wx/test_kinds.h"

#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {

class Layout : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = qzCreateFrame(nullptr, "layout", 500, 400);
        qzManage(frame_);
        // Geometry is only worth checking once the frame is really on screen. If this fails, the
        // test body is skipped but TearDown still runs.
        ASSERT_TRUE(qzWaitFor([&] { return frame_->window->IsShownOnScreen(); }));
    }
    void TearDown() override {
        // Takes the forms and controls inside the frame with it, so the tests don't clean up their
        // own.
        frame_->window->Destroy();
        qzPumpEvents();
    }
    // A form of exactly width x height at the frame's top left.
    qzHandle form(int width, int height, int base = 100) {
        // Constraint mode takes the size literally, so the form doesn't depend on the frame's
        // client area.
        qzPosition p{0, 0, width, height, QZ_CONSTRAINT, base};
        return qzCreateForm(frame_, "form", &p);
    }
    qzHandle frame_ = nullptr;
};

struct PlacementCase {
    const char* what;
    qzPosition position;
    wxRect expected; // in a 101 x 80 form
};

// In a 101 x 80 form an offset of -20 gives 101 - 20 = 81 across and 80 - 20 = 60 down, and a
// width of -10 gives 91. With no mode flag the four numbers are edges in parts of the base: 25 and
// 75 of 100 fall at 25.25 and 75.75, cut to 25 and 75, so the width is 50. Rounding would make it
// 51.
TEST_F(Layout, RecordsPlaceChildrenByTheirMode) {
    const PlacementCase cases[] = {
        {"pixel zeros fill the area", {0, 0, 0, 0, QZ_PIXEL, 0}, wxRect(0, 0, 101, 80)},
        {"negative offsets count from the far edges",
         {-20, -20, 10, 10, QZ_PIXEL, 0},
         wxRect(81, 60, 10, 10)},
        {"non-positive sizes add to the parent's",
         {5, 5, -10, 0, QZ_PIXEL, 0},
         wxRect(5, 5, 91, 80)},
        {"constraint is offset and size", {3, 4, 30, 20, QZ_CONSTRAINT, 0}, wxRect(3, 4, 30, 20)},
        {"fractions truncate", {25, 0, 75, 100, 0, 0}, wxRect(25, 0, 50, 80)},
    };
    qzHandle f = form(101, 80);
    // The expected rectangles hold only for this size, so a wrong form stops the test.
    ASSERT_EQ(wxSize(101, 80), f->window->GetSize());
    for (const PlacementCase& c : cases) {
        TestPanel* child = createTestPanel(f, c.position);
        EXPECT_EQ(c.expected, child->GetRect()) << c.what;
    }
}

TEST_F(Layout, ChangedRecordsLayOutAtOnce) {
    qzHandle f = form(200, 100);
    TestPanel* child = createTestPanel(f, {10, 10, 50, 20, QZ_PIXEL, 0});
    qzSetValue(child, QZR_HEIGHT, 30);
    qzSetValue(child, QZR_X, -60);
    // The offset -60 counts from the right edge, 200 - 60 = 140, and the new height is already in
    // effect.
    EXPECT_EQ(wxRect(140, 10, 50, 30), child->GetRect());
    TestPanel* fraction = createTestPanel(f, {0, 0, 50, 50, 0, 0});
    qzSetValue(fraction, QZR_WIDTH, 100); // the right edge
    EXPECT_EQ(wxRect(0, 0, 200, 50), fraction->GetRect());
    qzWord base = 0;
    qzGetValue(f, QZR_FRACTION_BASE, &base);
    EXPECT_EQ(100, base);
    qzSetValue(f, QZR_FRACTION_BASE, 7);
    qzGetValue(f, QZR_FRACTION_BASE, &base);
    EXPECT_EQ(100, base) << "setting the base does nothing";
    const auto* sizer = dynamic_cast<qzwxSizer*>(f->window->GetSizer());
    qzDestroyWidget(child);
    // Two children were placed, so one record is left, and it goes at once, without events being
    // pumped.
    EXPECT_EQ(1u, sizer->placements.size()) << "a destroyed child leaves no record";
}

// A label keeps its best height and is centred when the cell is more than 2 pixels taller;
// otherwise it fills the cell. The controls are made directly with wx, so qzApplyPosition alone
// places them.
TEST_F(Layout, SingleLineControlsAreCentredInTallerCells) {
    qzHandle f = form(300, 200);
    auto* label = new wxStaticText(f->window, wxID_ANY, "Mmjl1");
    const int best = label->GetEffectiveMinSize().y;
    qzApplyPosition(label, {10, 20, 100, 40, QZ_PIXEL, 0});
    EXPECT_EQ(wxRect(10, 20 + (40 - best) / 2, 100, best), label->GetRect());

    auto* snug = new wxStaticText(f->window, wxID_ANY, "Mmjl1");
    qzApplyPosition(snug, {10, 80, 100, best + 2, QZ_PIXEL, 0});
    EXPECT_EQ(wxRect(10, 80, 100, best + 2), snug->GetRect()) << "2 pixels taller is kept";

    auto* line = new wxStaticLine(f->window, wxID_ANY);
    qzApplyPosition(line, {0, 100, 200, 20, QZ_PIXEL, 0});
    // A line is 2 thick and centred across its direction: 100 + (20 - 2) / 2 = 109.
    EXPECT_EQ(wxRect(0, 109, 200, 2), line->GetRect());

    auto* upright =
        new wxStaticLine(f->window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    qzApplyPosition(upright, {250, 0, 21, 50, QZ_PIXEL, 0});
    // The halving drops the remainder: 250 + (21 - 2) / 2 = 259.
    EXPECT_EQ(wxRect(259, 0, 2, 50), upright->GetRect());

    auto* check = new wxCheckBox(f->window, wxID_ANY, "check");
    qzApplyPosition(check, {10, 150, 100, 30, QZ_PIXEL, 0});
    // A check box is not centred. It keeps the full height but starts 3 pixels further right and
    // is 3 narrower, so its right edge stays at 110.
    EXPECT_EQ(wxRect(13, 150, 97, 30), check->GetRect());
}

TEST_F(Layout, ScrolledWindowsTakeConstraintChildren) {
    auto* scrolled = new wxScrolledWindow(frame_->window);
    auto* child = new wxPanel(scrolled);
    qzApplyPosition(child, {4, 5, 600, 700, QZ_CONSTRAINT, 0});
    // The virtual size is the child's size without its offset of 4, 5. Both numbers exceed the 500
    // x 400 frame, so they can't be just the visible area, which wx reports when it is larger.
    EXPECT_EQ(wxSize(600, 700), scrolled->GetVirtualSize());
    int xRate = 0, yRate = 0;
    scrolled->GetScrollPixelsPerUnit(&xRate, &yRate);
    EXPECT_EQ(5, xRate);
    EXPECT_EQ(5, yRate);
}

// The first two mistakes are reported as runtime errors. The third, a filling form in a parent
// that has a plain wxBoxSizer, ends in an assertion box with exit code 1. Only the fixed start of
// its text is compared.
TEST_F(Layout, BadPlacementsEndTheProgram) {
    expectRuntimeError(
        qzRunInChild("both",
                     [&] {
                         qzHandle f = form(100, 100);
                         createTestPanel(f, {0, 0, 0, 0, QZ_PIXEL | QZ_CONSTRAINT, 0});
                     }),
        "Widget has both QZ_PIXEL and QZ_CONSTRAINT set!");
    expectRuntimeError(
        qzRunInChild("scrolled",
                     [&] {
                         auto* scrolled = new wxScrolledWindow(frame_->window);
                         qzApplyPosition(new wxPanel(scrolled), {0, 0, 5, 5, QZ_PIXEL, 0});
                     }),
        "Widget in scrolledwindow must use QZ_CONSTRAINT!");
    const qzChildResult box = qzRunInChild("box", [&] {
        auto* owner = createTestPanel(frame_, {0, 0, 0, 0, QZ_PIXEL, 0});
        owner->SetSizer(new wxBoxSizer(wxVERTICAL));
        qzPosition p{0, 0, 0, 0, QZ_FILL_PARENT, 100};
        qzCreateForm(owner, "filled", &p);
    });
    EXPECT_EQ(1, box.exitCode);
    ASSERT_EQ(1u, box.boxes.size());
    EXPECT_NE(std::string::npos, box.boxes[0].text.find("QZ-API Assertion failed in "));
}

// The offsets and sizes 1 to 4 are ignored. The caller's record is written to, so it can't be
// reused as if unchanged, while the new form keeps its own base of 10.
TEST_F(Layout, FillParentFormsCoverTheirParent) {
    qzHandle f = form(120, 90, 40);
    qzPosition p{1, 2, 3, 4, QZ_FILL_PARENT, 10};
    qzHandle filled = qzCreateForm(f, "filled", &p);
    EXPECT_EQ(wxRect(0, 0, 120, 90), filled->window->GetRect());
    EXPECT_EQ(40, p.width) << "the record is rewritten to the parent's base";
    qzWord base = 0;
    qzGetValue(filled, QZR_FRACTION_BASE, &base);
    EXPECT_EQ(10, base);
}

// The caller gets the inner panel, which has the "_child" name and the sunken border. The outer
// panel carries the plain name, the frame and the title, and is found through the inner window's
// parent.
TEST_F(Layout, FramedTitledFormsReturnTheirInnerPanel) {
    qzHandle f = form(300, 200);
    qzPosition p{0, 0, 0, 0, QZ_PIXEL | 0x1 | 0x2 | QZ_SUNKEN, 100};
    qzHandle inner = qzCreateForm(f, "Settings", &p);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ("Settings_child", inner->name);
    EXPECT_TRUE(inner->window->HasFlag(wxSUNKEN_BORDER));
    auto* outer = dynamic_cast<qzwxPanel*>(qzWidgetOfWindow(inner->window->GetParent()));
    ASSERT_NE(nullptr, outer);
    EXPECT_EQ("Settings", outer->name);
    EXPECT_TRUE(outer->framed);
    ASSERT_NE(nullptr, outer->title);
    EXPECT_EQ("Settings", outer->title->GetLabel());
    EXPECT_EQ(wxSize(300, 200), outer->GetSize());
    EXPECT_GT(outer->frameTop, 0);
    EXPECT_GT(inner->window->GetPosition().y, outer->title->GetRect().GetBottom());

    // With 0x1 alone there is still an outer panel, but no title, and the frame starts at 1.
    qzPosition plain{0, 0, 0, 0, QZ_PIXEL | 0x1, 100};
    qzHandle untitled = qzCreateForm(f, "Plain", &plain);
    auto* plainOuter = dynamic_cast<qzwxPanel*>(qzWidgetOfWindow(untitled->window->GetParent()));
    ASSERT_NE(nullptr, plainOuter);
    EXPECT_EQ(1, plainOuter->frameTop);
    EXPECT_EQ(nullptr, plainOuter->title);
}

TEST_F(Layout, FloatingFormsCoverTheirPartOfTheAnchorAndFollowTheFrame) {
    qzHandle anchor = form(200, 100);
    // Half of the 200 wide anchor and all of its height make the 100 x 100 expected below.
    qzPosition p{0, 0, 50, 100, QZ_FLOATING, 100};
    qzHandle panel = qzCreateForm(anchor, "float", &p);
    ASSERT_NE(nullptr, panel);
    auto* floating = dynamic_cast<qzFloatingFrame*>(panel->window->GetParent());
    ASSERT_NE(nullptr, floating);
    EXPECT_EQ("floating_frame", floating->GetName());
    EXPECT_FALSE(floating->IsShown());
    qzManage(frame_);
    EXPECT_FALSE(floating->IsShown()) << "hidden when its frame is first managed";
    qzManage(floating);
    // The anchor's screen position is worked out on every call, because the frame moves during the
    // test.
    const auto expectOverLeftHalf = [&] {
        const wxPoint origin =
            anchor->window->GetParent()->ClientToScreen(anchor->window->GetPosition());
        return floating->GetRect() == wxRect(origin, wxSize(100, 100));
    };
    ASSERT_TRUE(qzWaitFor(expectOverLeftHalf)) << floating->GetRect().x;
    const wxPoint before = floating->GetPosition();
    frame_->window->Move(frame_->window->GetPosition() + wxPoint(40, 30));
    EXPECT_TRUE(
        qzWaitFor([&] { return floating->GetPosition() != before && expectOverLeftHalf(); }));
}

} // namespace
