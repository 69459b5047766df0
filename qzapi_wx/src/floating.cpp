/*
 * Keeps a borderless frame over a fraction of an anchor widget. The constructor adds one entry per
 * event type to the owner's notifier list; when the owner reports such an event, the entry leads
 * to qzPlaceFloatingFrame, which recomputes the screen rectangle from the anchor's current place
 * and size. The destructor takes the entries out again unless the owner went first.
 */
#include "qzapi_wx/src/floating.h"

#include "qzapi_wx/src/sizer.h"

#include <algorithm>

namespace {

void placeFromNotice(qzFloatingFrame* frame) {
    qzPlaceFloatingFrame(frame);
}

} // namespace

qzFloatingFrame::qzFloatingFrame(qzwxFrame* owner, qzHandle anchor, const qzPosition& rect)
    : qzwxFrame(owner, "floating_frame", wxDefaultPosition, wxDefaultSize,
                wxSIMPLE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR, "floating_frame"),
      anchorWidget(anchor),
      ownerFrame(owner), fractionRect{rect.x, rect.y, rect.width, rect.height} {
    if (owner == nullptr)
        return;
    const wxEventType types[] = {wxEVT_SIZE, wxEVT_MOVE, wxEVT_MAXIMIZE};
    for (wxEventType type : types)
        owner->floatingFrames.push_back({this, type, placeFromNotice});
}

qzFloatingFrame::~qzFloatingFrame() {
    qzReleaseWidget(this);
    if (ownerFrame != nullptr)
        std::erase_if(ownerFrame->floatingFrames,
                      [this](const qzEventNotifier& n) { return n.frame == this; });
}

// A hidden frame is left where it is, so placing has to follow showing.
void qzPlaceFloatingFrame(qzFloatingFrame* frame) {
    if (!frame->IsShown() || frame->anchorWidget == nullptr)
        return;
    wxWindow* anchor = frame->anchorWidget->window;
    // GetPosition is relative to the parent, so the parent converts it to screen coordinates.
    wxWindow* mapper = anchor->GetParent() != nullptr ? anchor->GetParent() : anchor;
    const wxPoint screen = mapper->ClientToScreen(anchor->GetPosition());
    const wxSize size = anchor->GetSize();
    const auto* sizer = dynamic_cast<const qzwxSizer*>(anchor->GetContainingSizer());
    // Fractions count in the base of the form sizer that holds the anchor, or in hundredths
    // without one.
    const int base = sizer != nullptr && sizer->fractionBase > 0 ? sizer->fractionBase : 100;
    const int left = std::max(frame->fractionRect[0], 0), top = std::max(frame->fractionRect[1], 0);
    const int right = std::min(frame->fractionRect[2], base);
    const int bottom = std::min(frame->fractionRect[3], base);
    // With base 100 and an anchor 400 wide at screen x 50, sx is 4; left 25 and right 75 give x1 =
    // 150 and x2 = 350, a width of 200.
    const double sx = static_cast<double>(size.x) / base, sy = static_cast<double>(size.y) / base;
    const int x1 = static_cast<int>(left * sx) + screen.x,
              y1 = static_cast<int>(top * sy) + screen.y;
    const int x2 = static_cast<int>(sx * right) + screen.x;
    const int y2 = static_cast<int>(sy * bottom) + screen.y;
    frame->SetSize(x1, y1, x2 - x1, y2 - y1);
    frame->Refresh(false);
}

qzwxFrame* qzNearestFrame(wxWindow* window) {
    for (wxWindow* w = window; w != nullptr; w = w->GetParent())
        if (auto* frame = dynamic_cast<qzwxFrame*>(w))
            return frame;
    return nullptr;
}
