/*
 * Draws the four arrow bitmaps on demand and keeps them in one function-local array that lookup
 * and release share. qzArrowBitmap fills an empty slot and returns a reference to the bitmap held
 * there, so qzReleaseArrowBitmaps invalidates references handed out earlier. A later request draws
 * the bitmap anew.
 */
#include "qzapi_wx/src/arrows.h"

#include <wx/dcmemory.h>

#include <array>
#include <memory>

namespace {

constexpr int arrowSize = 16;

std::array<std::unique_ptr<wxBitmap>, 4>& arrows() {
    static std::array<std::unique_ptr<wxBitmap>, 4> bitmaps;
    return bitmaps;
}

// A filled triangle pointing the arrow's way, 2 pixels in from each edge.
std::array<wxPoint, 3> triangle(qzArrow arrow) {
    const int lo = 3, mid = arrowSize / 2, hi = arrowSize - 4;
    switch (arrow) {
    case qzArrow::Up:
        return {wxPoint(mid, lo), wxPoint(hi, hi), wxPoint(lo, hi)};
    case qzArrow::Down:
        return {wxPoint(lo, lo), wxPoint(hi, lo), wxPoint(mid, hi)};
    case qzArrow::Left:
        return {wxPoint(lo, mid), wxPoint(hi, lo), wxPoint(hi, hi)};
    case qzArrow::Right:
    default:
        return {wxPoint(lo, lo), wxPoint(hi, mid), wxPoint(lo, hi)};
    }
}

std::unique_ptr<wxBitmap> drawArrow(qzArrow arrow) {
    auto bitmap = std::make_unique<wxBitmap>(arrowSize, arrowSize);
    {
        // The inner block ends the DC, which deselects the bitmap, before the mask is built from
        // its pixels; white becomes transparent and the bitmap owns the mask.
        wxMemoryDC dc(*bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        std::array<wxPoint, 3> points = triangle(arrow);
        dc.DrawPolygon(static_cast<int>(points.size()), points.data());
    }
    bitmap->SetMask(new wxMask(*bitmap, *wxWHITE));
    return bitmap;
}

} // namespace

qzArrow qzArrowOf(std::int32_t flags) {
    // The lowest of these bits wins: 0xc holds both 0x4 and 0x8 and gives Down.
    if (flags & 0x4)
        return qzArrow::Down;
    if (flags & 0x8)
        return qzArrow::Left;
    if (flags & 0x10)
        return qzArrow::Right;
    return qzArrow::Up;
}

const wxBitmap& qzArrowBitmap(qzArrow arrow) {
    std::unique_ptr<wxBitmap>& slot = arrows()[static_cast<size_t>(arrow)];
    if (!slot)
        slot = drawArrow(arrow);
    return *slot;
}

void qzReleaseArrowBitmaps() {
    for (std::unique_ptr<wxBitmap>& bitmap : arrows())
        bitmap.reset();
}
