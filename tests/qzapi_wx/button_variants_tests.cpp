/*
 * Checks which control and picture qzCreateButton chooses from the flags and the bitmap
 * specification, and what the button's painter then draws. Painting is deferred: a paint event
 * leaves a pending painter, and the event loop later runs it to fill paintedFace. The painting
 * tests therefore send the paint, wait for the face and examine its pixels. They set a white
 * background first, since the helpers take every pixel that is not nearly white for ink.
 */
#include "qzapi_wx/src/arrows.h"
#include "qzapi_wx/src/buttonface.h"
#include "qzapi_wx/src/qzwindows.h"
#include "qzapi_wx/src/qzwxbuttons.h"
#include "tests/qzapi_wx/controls_fixture.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <memory>

namespace {

// One even colour lets a single pixel tell which bitmap was drawn.
wxBitmap solid(const wxColour& colour) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    return bitmap;
}

struct VariantCase {
    const char* what;
    std::int32_t flags;
    int spec;           // 0 none, 1 both bitmaps, 2 the first only, 3 bold text
    const char* bitmap; // "arrow", "stock", "green", or "" for none
    bool second;
    bool toggle;
};

TEST_F(Controls, ButtonVariantsFollowTheBitmapSpecificationAndTheFlags) {
    const wxBitmap green = solid(*wxGREEN), blue = solid(*wxBLUE);
    const VariantCase cases[] = {
        {"a push button", 0, 0, "", false, false},
        {"an arrow button", QZ_ARROW_BUTTON | 0x4, 0, "arrow", false, false},
        {"an arrow toggle button", QZ_ARROW_BUTTON | QZ_TOGGLE_BUTTON, 0, "arrow", false, true},
        {"a stock-bitmap button", QZ_STOCK_BITMAP | 0x10, 0, "stock", false, false},
        {"a bitmap button with its disabled bitmap", 0, 1, "green", true, false},
        {"a bitmap button without one", 0, 2, "green", false, false},
        {"the bitmap wins over the arrow", QZ_ARROW_BUTTON, 2, "green", false, false},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The words carry the addresses of wxBitmap objects, so green and blue must be alive when
        // the button is made. A second word of 0 means there is no bitmap for the disabled state.
        const qzBitmapSpec spec{reinterpret_cast<qzWord>(&green),
                                c.spec == 1 ? reinterpret_cast<qzWord>(&blue) : 0};
        qzPosition pos = at(10, 10, 60, 40, c.flags);
        qzCallbackPair pair = logged();
        // Without a specification a null pointer is passed, and the flags alone decide the
        // picture.
        qzHandle h = qzCreateButton(form_, "go", &pos, &pair, nullptr, c.spec ? &spec : nullptr);
        // The cast gives null if another kind of control was made, as happens for the bold label
        // in the next test.
        auto* button = dynamic_cast<qzwxToggleButton*>(h);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(c.toggle, button->toggleMode);
        EXPECT_EQ("go", button->name);
        const std::string kind = c.bitmap;
        if (kind.empty())
            EXPECT_FALSE(button->bitmap.IsOk());
        else if (kind == "arrow")
            EXPECT_TRUE(button->bitmap.IsSameAs(qzArrowBitmap(qzArrowOf(c.flags))));
        else if (kind == "stock")
            EXPECT_TRUE(button->bitmap.IsOk());
        else
            EXPECT_TRUE(button->bitmap.IsSameAs(green));
        // Checked both ways: a button made without a second bitmap must not show the blue one
        // either.
        EXPECT_EQ(c.second, button->secondBitmap.IsSameAs(blue));
        EXPECT_EQ(!kind.empty(), button->HasFlag(wxBU_NOTEXT)) << "a bitmap shows no text";
    }
}

TEST_F(Controls, MinusOneInTheSecondWordMakesABoldLabelThatCallsOnAClick) {
    // The second word holds a marker here, not an address, and turns the request into a static
    // text.
    const qzBitmapSpec spec{0, qzBoldTextButton};
    qzPosition pos = at(10, 10, 120, 40);
    qzCallbackPair pair = logged(3);
    qzHandle h = qzCreateButton(form_, "Details", &pos, &pair, nullptr, &spec);
    auto* label = dynamic_cast<qzwxStaticText*>(h);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("Details", label->GetLabel());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, label->GetFont().GetWeight());
    // A static text has no click of its own, so the callback hangs on the release of the left
    // mouse button.
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(label);
    label->GetEventHandler()->ProcessEvent(up);
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(3, calls()[0].clientData);
}

// Black pixels of row or column i of an arrow.
int inkAcross(const wxImage& image, int i, bool row) {
    int n = 0;
    for (int j = 0; j < image.GetWidth(); ++j) {
        const int x = row ? j : i, y = row ? i : j;
        if (!image.IsTransparent(x, y) && image.GetRed(x, y) < 64)
            ++n;
    }
    return n;
}

// The last case shows that flags without a direction give the arrow pointing up.
TEST(Arrows, FourSharedBitmapsPointTheirWay) {
    const struct {
        std::int32_t flags;
        qzArrow arrow;
        bool rows;     // the triangle narrows along the rows (up, down) or the columns
        bool narrowAt; // true: narrow end at index 4, false at index 11
    } cases[] = {
        {0x2, qzArrow::Up, true, true},    {0x4, qzArrow::Down, true, false},
        {0x8, qzArrow::Left, false, true}, {0x10, qzArrow::Right, false, false},
        {0, qzArrow::Up, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(c.arrow, qzArrowOf(c.flags));
        const wxBitmap& bitmap = qzArrowBitmap(c.arrow);
        // The addresses are compared, not the pixels: both calls must return the same object.
        EXPECT_EQ(&bitmap, &qzArrowBitmap(c.arrow)) << "made once";
        EXPECT_EQ(wxSize(16, 16), bitmap.GetSize());
        wxImage image = bitmap.ConvertToImage();
        const int near = inkAcross(image, 4, c.rows), far = inkAcross(image, 11, c.rows);
        // An empty image would give 0 < 0, which is false, just what the down and right arrows
        // expect; both counts must therefore be above zero.
        EXPECT_GT(far, 0);
        EXPECT_GT(near, 0);
        EXPECT_EQ(c.narrowAt, near < far) << near << " " << far;
        EXPECT_TRUE(image.IsTransparent(0, 0));
    }
}

// Sends the paint event the port would send; GTK sends none to native buttons.
void paint(wxWindow* window) {
    // ProcessEvent does not take over the event, so it is owned here and freed on return.
    std::unique_ptr<wxEvent> event(static_cast<wxEvent*>(wxCreateDynamicObject("wxPaintEvent")));
    event->SetEventObject(window);
    event->SetId(window->GetId());
    window->GetEventHandler()->ProcessEvent(*event);
}

// The face a paint leads to, once its painter has run.
wxImage paintedFace(qzwxToggleButton* button) {
    // The old face is dropped first, so that a valid one can only come from the paints below.
    button->paintedFace = wxBitmap();
    paint(button);
    paint(button); // the first painter is overtaken
    // The painter runs from the event loop, so the test must wait with events being handled.
    EXPECT_TRUE(qzWaitFor([&] { return button->paintedFace.IsOk(); }));
    EXPECT_EQ(nullptr, button->pendingPainter) << "the painter went when it had drawn";
    // If no face came, an invalid image is returned, and the callers stop on IsOk before they read
    // pixels.
    return button->paintedFace.IsOk() ? button->paintedFace.ConvertToImage() : wxImage();
}

bool isBackground(const wxImage& image, int x, int y) {
    // The limit lies below pure white so that the faintest edge smoothing of text does not count
    // as ink.
    return image.GetRed(x, y) > 240 && image.GetGreen(x, y) > 240 && image.GetBlue(x, y) > 240;
}

bool isRed(const wxImage& image, int x, int y) {
    // Grey can never pass: its three channels are about equal, so red above 160 would bring green
    // and blue above 100.
    return image.GetRed(x, y) > 160 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100;
}

// Rows holding ink, in runs: one run per line of text.
struct Band {
    int top, bottom, left, right;
};
// A row with ink lengthens the last band if that band ended on the row just above, otherwise it
// starts a new one: ink in rows 5 to 7 and 20 gives the bands 5-7 and 20-20. Labels need letters
// without gaps between rows, hence capitals; the dot of an i would count as a line of its own.
std::vector<Band> inkBands(const wxImage& image) {
    std::vector<Band> bands;
    for (int y = 0; y < image.GetHeight(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.GetWidth(); ++x)
            if (!isBackground(image, x, y)) {
                // The first ink pixel of the row fixes left, while right moves on to the last one.
                left = left < 0 ? x : left;
                right = x;
            }
        if (left < 0)
            continue;
        if (!bands.empty() && bands.back().bottom == y - 1) {
            Band& b = bands.back();
            b = {b.top, y, std::min(b.left, left), std::max(b.right, right)};
        } else {
            bands.push_back({y, y, left, right});
        }
    }
    return bands;
}

int redPixels(const wxImage& image) {
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            n += isRed(image, x, y) ? 1 : 0;
    return n;
}

// What is disabled while the face is painted.
enum class Off { Nothing, Button, Form, Window };

struct FaceCase {
    const char* label;
    int lines;
    Off off = Off::Nothing;
};

TEST_F(Controls, ThePainterDrawsEachLineCentredInTheForegroundOrGrey) {
    const FaceCase cases[] = {
        {"TOP\nLOW", 2},
        {"ONE\nTWO\nSIX", 3},
        {"SINGLE", 1},
        {"TOP\nLOW", 2, Off::Button},
        {"IN\nFORM", 2, Off::Form},
        // as a modal box leaves the windows behind it: the button still shows enabled there
        {"BEHIND\nBOX", 2, Off::Window},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        qzPosition pos = at(10, 10, 160, 76);
        auto* button =
            static_cast<qzwxToggleButton*>(qzCreateButton(form_, c.label, &pos, nullptr, nullptr));
        qzSetValue(button, QZR_BACKGROUND, 0xFFFFFF);
        // The lowest byte is the red channel.
        qzSetValue(button, QZR_FOREGROUND, 0x0000FF); // red
        qzSetValue(button, QZR_SENSITIVE, c.off == Off::Button ? 0 : 1);
        qzSetValue(form_, QZR_SENSITIVE, c.off == Off::Form ? 0 : 1);
        wxWindow* window = wxGetTopLevelParent(button);
        window->Enable(c.off != Off::Window);
        const wxImage face = paintedFace(button);
        // Window and form are enabled again before the first ASSERT, which may leave the test, and
        // before the next case uses them.
        window->Enable();
        qzSetValue(form_, QZR_SENSITIVE, 1);
        ASSERT_TRUE(face.IsOk());
        // The face is 6 pixels smaller than the client area in both directions.
        EXPECT_EQ(button->GetClientSize() - wxSize(6, 6), face.GetSize());

        // A memory DC needs a bitmap selected before it can measure; one pixel is enough, as
        // nothing is drawn.
        wxBitmap scratch(1, 1);
        wxMemoryDC dc(scratch);
        dc.SetFont(button->GetFont());
        const int lineHeight = dc.GetCharHeight();
        // The lines are centred as one block. With a face 70 high and lines of 18, two lines start
        // at (70 - 36) / 2 = 17, so their ink must lie in rows 17 to 34 and 35 to 52.
        const int top = (face.GetHeight() - c.lines * lineHeight) / 2;
        const std::vector<Band> bands = inkBands(face);
        // The loop below indexes bands by line, so a wrong count has to stop the test.
        ASSERT_EQ(static_cast<size_t>(c.lines), bands.size());
        for (int i = 0; i < c.lines; ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(bands[i].top, top + i * lineHeight);
            EXPECT_LT(bands[i].bottom, top + (i + 1) * lineHeight);
            // right is the last inked column, so 1 is added to get the edge: ink in columns 50 to
            // 103 has its middle at 77, half of a face 154 wide. The 2 pixels allow for the blank
            // space around letters.
            EXPECT_NEAR(face.GetWidth() / 2.0, (bands[i].left + bands[i].right + 1) / 2.0, 2.0);
        }
        const bool enabled = c.off == Off::Nothing || c.off == Off::Window;
        EXPECT_EQ(enabled, redPixels(face) > 0) << "disabled text is grey";
        qzDestroyWidget(button);
    }
}

TEST_F(Controls, ThePainterDrawsTheSecondBitmapWhileDisabled) {
    const wxBitmap green = solid(*wxGREEN), blue = solid(*wxBLUE);
    const struct {
        bool second, enabled;
        wxColour centre;
    } cases[] = {
        {true, true, *wxGREEN},
        {true, false, *wxBLUE},
        {false, false, *wxGREEN},
    };
    for (const auto& c : cases) {
        const qzBitmapSpec spec{reinterpret_cast<qzWord>(&green),
                                c.second ? reinterpret_cast<qzWord>(&blue) : 0};
        qzPosition pos = at(10, 10, 60, 40);
        auto* button = static_cast<qzwxToggleButton*>(
            qzCreateButton(form_, "pic", &pos, nullptr, nullptr, &spec));
        qzSetValue(button, QZR_BACKGROUND, 0xFFFFFF);
        qzSetValue(button, QZR_SENSITIVE, c.enabled ? 1 : 0);
        const wxImage face = paintedFace(button);
        ASSERT_TRUE(face.IsOk());
        const int cx = face.GetWidth() / 2, cy = face.GetHeight() / 2;
        // The bitmap is centred on the face, so the middle pixel belongs to it. The third case
        // keeps the first bitmap while disabled, as there is no second.
        EXPECT_EQ(c.centre,
                  wxColour(face.GetRed(cx, cy), face.GetGreen(cx, cy), face.GetBlue(cx, cy)));
        // A stretched bitmap would reach this corner.
        EXPECT_TRUE(isBackground(face, 0, 0));
        qzDestroyWidget(button);
    }
}

TEST_F(Controls, AButtonGoneBeforeItsPainterLeavesNothingBehind) {
    qzPosition pos = at(10, 10, 60, 40);
    auto* button =
        static_cast<qzwxToggleButton*>(qzCreateButton(form_, "short", &pos, nullptr, nullptr));
    paint(button);
    // Without a painter still waiting, destroying the button would prove nothing.
    ASSERT_NE(nullptr, button->pendingPainter);
    qzDestroyWidget(button);             // the painter goes with it and never fires
    // The condition is never met, so the event loop runs for the full time.
    qzWaitFor([] { return false; }, 30); // time enough for a 1 ms painter to have fired
}

} // namespace
