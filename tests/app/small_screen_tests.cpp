// The license manager on a screen smaller than its form (1366 x 768, no window manager: the
// work area is the screen): the window fits the screen and every row and button of every page
// can be scrolled into view.
#include "app/app_state.h"
#include "builder/form_builder.h"
#include "manager_world.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/widget.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>

#include <string>
#include <vector>

namespace {

wxFrame* mainFrame() {
    qzHandle main = qzGetApp()->mainWidget;
    return main ? dynamic_cast<wxFrame*>(main->window) : nullptr;
}

wxRect workArea() {
    return wxDisplay(0u).GetClientArea();
}

// What the user sees of the form: the frame's client area, on the screen.
wxRect visibleArea() {
    wxFrame* frame = mainFrame();
    return wxRect(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize())
        .Intersect(workArea());
}

wxRect screenRect(const SimpleWidget* record) {
    const wxWindow* window = record->native->window;
    return {window->GetScreenPosition(), window->GetSize()};
}

// The shown widgets of the current page that reach lowest and furthest right.
std::vector<const SimpleWidget*> outermostShown() {
    const SimpleWidget *lowest = nullptr, *rightmost = nullptr;
    for (const auto& w : SimpleState().widgets) {
        if (w->kind < SimpleKindLabel || w->kind > SimpleKindMultiList || w->native == nullptr ||
            !w->native->window->IsShownOnScreen())
            continue;
        if (lowest == nullptr || screenRect(w.get()).GetBottom() > screenRect(lowest).GetBottom())
            lowest = w.get();
        if (rightmost == nullptr ||
            screenRect(w.get()).GetRight() > screenRect(rightmost).GetRight())
            rightmost = w.get();
    }
    return {lowest, rightmost};
}

// Scrolls the form as far right and down as it goes, where it scrolls.
void scrollToTheEnd() {
    const SimpleWidget* form = SimpleState().widgets.front().get();
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(form->native->window->GetParent()))
        scrolled->Scroll(form->width(), form->height()); // wx stops at the end
}

TEST(SmallScreen, TheWindowFitsTheWorkAreaAndDoesNotShrinkBelowIt) {
    wxFrame* frame = mainFrame();
    ASSERT_NE(frame, nullptr);
    const SimpleWidget* form = SimpleState().widgets.front().get();
    const wxRect work = workArea();
    ASSERT_GT(form->height(), work.height) << "the form fits this screen: nothing to test";
    EXPECT_LE(frame->GetSize().x, work.width);
    EXPECT_LE(frame->GetSize().y, work.height);
    const wxSize least = frame->GetMinClientSize();
    EXPECT_EQ(least.y, work.height - (frame->GetSize().y - frame->GetClientSize().y));
    EXPECT_GE(least.x, std::min(form->width(), work.width));
}

TEST(SmallScreen, EveryRowAndButtonOfEveryPageCanBeScrolledTo) {
    AppState& app = TheAppState();
    for (int page = 1; page <= 4; ++page) {
        TurnToPage(page);
        if (page == 1)
            app.deleteButton->Show(app.deleteButton); // below the job list, once it is filled
        qzPumpEvents();
        scrollToTheEnd();
        for (const SimpleWidget* w : outermostShown()) {
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(qzWaitFor([&] { return visibleArea().Contains(screenRect(w)); }, 2000))
                << "page " << page << ": \"" << w->name << "\" at " << screenRect(w).x << ","
                << screenRect(w).y << " " << screenRect(w).width << "x" << screenRect(w).height
                << " is outside what shows, " << visibleArea().width << "x" << visibleArea().height;
        }
    }
    TurnToPage(1);
}

} // namespace
