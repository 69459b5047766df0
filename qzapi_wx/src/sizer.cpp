/*
 * Turns position records into window geometry. qzPlacementRect reads a record by its mode,
 * qzAdjustPlacement corrects the result for the kind of control, and place applies it to the
 * window. The records live beside wxSizer's own item list, so AddPlaced and Detach must change
 * both together. StorePlacement only edits a record; the windows follow at the next layout.
 */
#include "qzapi_wx/src/sizer.h"

#include "qzapi_wx/src/best_size.h"
#include "qzapi_wx/src/metrics.h"
#include "qzapi_wx/src/types.h"
#include "qzapi_wx/src/widget.h"

#include <wx/checkbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdint>

namespace {

// Products wrap at 32 bits as they did on the original machines; the division truncates.
int fraction(int extent, int units, int base) {
    // Multiplying in 64 bits avoids signed overflow; the cast then keeps the low 32 bits, so 70000
    // * 40000 becomes -1494967296. The base must not be zero, which qzPlacementRect checks first.
    const auto product = static_cast<std::int32_t>(static_cast<std::int64_t>(extent) * units);
    return product / base;
}

qzAdjust adjustOf(wxWindow* window) {
    // A widget's own setting wins over the wx class. A window without a widget fails the cast and
    // is judged by class alone.
    if (auto* widget = dynamic_cast<qzWindowWidget*>(qzWidgetOfWindow(window)))
        if (widget->placementAdjust != qzAdjust::ByClass)
            return widget->placementAdjust;
    if (dynamic_cast<wxStaticText*>(window) != nullptr)
        return qzAdjust::CentreAtBest;
    return qzAdjust::None;
}

// Moves the rectangle down into the middle of itself at height target when it is more than
// 2 pixels taller.
wxRect centred(wxRect r, int target) {
    // With y 10, height 40 and target 20 the result is y 20, height 20. A cell of height 22 or
    // less keeps its full height.
    if (r.height - target > 2) {
        r.y += (r.height - target) / 2;
        r.height = target;
    }
    return r;
}

} // namespace

wxRect qzPlacementRect(const qzwxPositionInfo& info, int fractionBase, wxPoint origin,
                       wxSize size) {
    const int W = size.x, H = size.y;
    switch (info.mode) {
    case 0:
        if (fractionBase <= 0)
            return wxRect(origin, wxSize(0, 0));
        // Here width and height hold the right and bottom edges. With W 500 and base 100, x 10 and
        // width 60 give left 50 and width 250. The span is scaled by itself, so truncation can
        // stop short of the edge: W 10, base 3, edges 1 to 3 give left 3 and width 6, ending at 9.
        return wxRect(fraction(W, info.x, fractionBase) + origin.x,
                      fraction(H, info.y, fractionBase) + origin.y,
                      fraction(W, info.width - info.x, fractionBase),
                      fraction(H, info.height - info.y, fractionBase));
    case 1:
        return wxRect(info.x + origin.x, info.y + origin.y, info.width, info.height);
    default:
        // A negative x or y counts from the far edge, and a size of zero or less is taken off the
        // full extent, not off what remains after x. With W 400, x -50 becomes 350, width 0
        // becomes 400 and width -20 becomes 380.
        return wxRect(
            info.x + (info.x < 0 ? W : 0) + origin.x, info.y + (info.y < 0 ? H : 0) + origin.y,
            info.width + (info.width <= 0 ? W : 0), info.height + (info.height <= 0 ? H : 0));
    }
}

wxRect qzAdjustPlacement(wxWindow* window, wxRect target) {
    if (auto* line = dynamic_cast<wxStaticLine*>(window)) {
        if (line->IsVertical()) {
            // Unlike centred, this has no 2-pixel tolerance: a cell 10 wide moves the line right
            // by 4.
            target.x += (target.width - 2) / 2;
            target.width = 2;
            return target;
        }
        return centred(target, 2);
    }
    if (auto* text = dynamic_cast<wxTextCtrl*>(window)) {
        if (text->IsMultiLine())
            return target;
        // A hidden field asks for nothing; none is lower than the measured sample field.
        return centred(target, std::max(qzBestSize(text).y, qzMetrics.textHeight) + 2);
    }
    if (dynamic_cast<wxCheckBox*>(window) != nullptr) {
        // Insets the left side only; the right edge stays where the record put it.
        target.x += 3;
        target.width -= 3;
        return target;
    }
    if (adjustOf(window) == qzAdjust::CentreAtBest)
        return centred(target, qzBestSize(window).y);
    return target;
}

void qzwxSizer::RepositionChildren(const wxSize&) {
    for (const qzwxPositionInfo& info : placements)
        place(info);
}

void qzwxSizer::place(const qzwxPositionInfo& info) {
    wxWindow* window = info.window;
    const wxRect target =
        qzAdjustPlacement(window, qzPlacementRect(info, fractionBase, m_position, m_size));
    // Position and size are compared separately, so a layout that changes nothing makes no move or
    // resize calls.
    if (window->GetPosition() != target.GetPosition())
        window->Move(target.GetPosition());
    if (window->GetSize() != target.GetSize())
        window->SetSize(target.GetSize());
}

void qzwxSizer::AddPlaced(const qzwxPositionInfo& info) {
    placements.push_back(info);
    Add(info.window); // also makes this the window's containing sizer
    // The others stay where they are, so a form of n widgets is not laid out n times over.
    place(placements.back());
}

bool qzwxSizer::Detach(wxWindow* window) {
    // wx detaches a window from its containing sizer when the window is destroyed, so dropping the
    // record here keeps later layouts from using a dead pointer.
    std::erase_if(placements, [window](const qzwxPositionInfo& p) { return p.window == window; });
    return wxSizer::Detach(window);
}

const qzwxPositionInfo* qzwxSizer::PlacementOf(const wxWindow* child) const {
    const auto it = std::find_if(placements.begin(), placements.end(),
                                 [child](const qzwxPositionInfo& p) { return p.window == child; });
    // Points into the vector, so it is good only until the next AddPlaced or Detach.
    return it != placements.end() ? &*it : nullptr;
}

void qzwxSizer::StorePlacement(wxWindow* child, int resource, int value) {
    // Casting const away is sound because the record belongs to this non-const sizer.
    auto* info = const_cast<qzwxPositionInfo*>(PlacementOf(child));
    if (info == nullptr)
        return;
    switch (resource) {
    case QZR_X:
        info->x = value;
        break;
    case QZR_Y:
        info->y = value;
        break;
    case QZR_WIDTH:
        info->width = value; // the right edge in fraction mode
        break;
    case QZR_HEIGHT:
        info->height = value;
        break;
    default:
        break;
    }
}
