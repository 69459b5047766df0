#include "qzapi_wx/src/buttonface.h"

#include "qzapi_wx/src/qzwxbuttons.h"
#include "qzapi_wx/src/timers.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

#include <memory>

namespace {

constexpr int faceInset = 3; // on each side

void drawBitmap(wxDC& dc, const wxBitmap& bitmap, wxSize face) {
    dc.DrawBitmap(bitmap, (face.x - bitmap.GetWidth()) / 2, (face.y - bitmap.GetHeight()) / 2,
                  true);
}

void drawLines(wxDC& dc, const wxString& label, wxSize face) {
    const wxArrayString lines = wxSplit(label, '\n', '\0');
    const int lineHeight = dc.GetCharHeight();
    int y = (face.y - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const wxString& line : lines) {
        dc.DrawText(line, (face.x - dc.GetTextExtent(line).x) / 2, y);
        y += lineHeight;
    }
}

// The button's own state and its containers'. A modal box disables the top-level windows
// behind it, which on Windows leaves their controls drawn as they were: a face painted then
// would stay grey once the box has gone.
bool enabledInItsWindow(const wxWindow& button) {
    for (const wxWindow* w = &button; w != nullptr && !w->IsTopLevel(); w = w->GetParent())
        if (!w->IsThisEnabled())
            return false;
    return true;
}

} // namespace

wxBitmap qzRenderButtonFace(const qzwxToggleButton& button) {
    const wxSize face = button.GetClientSize() - wxSize(2 * faceInset, 2 * faceInset);
    if (face.x <= 0 || face.y <= 0)
        return wxBitmap();
    wxBitmap bitmap(face);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(button.GetBackgroundColour()));
    dc.Clear();
    const bool enabled = enabledInItsWindow(button);
    const wxBitmap& picture =
        enabled || !button.secondBitmap.IsOk() ? button.bitmap : button.secondBitmap;
    if (picture.IsOk()) {
        drawBitmap(dc, picture, face);
    } else {
        dc.SetFont(button.GetFont());
        dc.SetTextForeground(enabled ? button.GetForegroundColour()
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        drawLines(dc, wxString::FromUTF8(button.name), face);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void qzDelayedPainter::Notify() {
    Stop();
    qzwxToggleButton* button = button_;
    std::unique_ptr<qzDelayedPainter> self = std::move(button->pendingPainter);
    button->paintedFace = qzRenderButtonFace(*button);
    if (button->paintedFace.IsOk()) {
        wxClientDC dc(button);
        dc.DrawBitmap(button->paintedFace, faceInset, faceInset);
    }
    qzDeferDelete(self.release()); // not now: wx is still inside this timer
}
