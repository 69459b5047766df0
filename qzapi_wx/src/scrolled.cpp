/*
 * Creates scrolling container widgets and sizes frames around forms. A new panel starts with
 * default geometry, is bound as its own widget and then takes its position. Its events pass
 * through qzRouteEvent, which gets wx's own handling as a callback. Frame fitting is separate and
 * works on any handle's window.
 */
#include "qzapi_wx/src/scrolled.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/position.h"

#include <wx/display.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace {

// The room for the frame's client area on the display that shows it.
wxSize clientRoom(const wxWindow* frame) {
    // A frame that lies on no display is measured against display 0.
    const int index = wxDisplay::GetFromWindow(frame);
    const wxRect work = wxDisplay(index != wxNOT_FOUND ? index : 0).GetClientArea();
    const wxSize borders = frame->GetSize() - frame->GetClientSize();
    return {work.width - borders.x, work.height - borders.y};
}

} // namespace

qzwxScrolledWindow::qzwxScrolledWindow(wxWindow* parent, const std::string& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL, "panel"),
      qzWindowWidget(name) {}

bool qzwxScrolledWindow::ProcessEvent(wxEvent& event) {
    // The base class is named because an unqualified call would enter this override again.
    return qzRouteEvent(*this, event,
                        [this](wxEvent& e) { return wxScrolledWindow::ProcessEvent(e); });
}

qzHandle qzCreateScrolledWindow(qzHandle parent, const char* name, const qzPosition* position) {
    if (!qzGuard(parent) || position == nullptr)
        return nullptr;
    auto* scrolled = new qzwxScrolledWindow(parent->window, name != nullptr ? name : "");
    qzBindWidget(scrolled, scrolled);
    qzApplyPosition(scrolled, *position);
    return scrolled;
}

void qzFitFrameToForm(qzHandle frame, int width, int height) {
    if (!qzGuard(frame))
        return;
    wxWindow* window = frame->window;
    const wxSize room = clientRoom(window);
    // A 1000 x 900 form with room for 1200 x 800 and a 16-pixel scroll bar first gets 1000 x 800,
    // then 1016 x 800.
    wxSize client(std::min(width, room.x), std::min(height, room.y));
    // A scroll bar takes room across the direction it scrolls.
    if (height > room.y)
        client.x = std::min(width + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window), room.x);
    if (width > room.x)
        client.y = std::min(height + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, window), room.y);
    window->SetMinClientSize(client);
    window->SetClientSize(client);
}
