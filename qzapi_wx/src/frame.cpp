/*
 * Creates top-level windows and decides what becomes of the events they receive. ProcessEvent
 * finishes clock ticks, menu commands, close keys and vetoed closes itself and passes the rest to
 * qzRouteEvent. Floating frames are told of a size, move or maximize event only after the routing,
 * so that they are placed against the layout it leaves behind. The creation functions give each
 * frame a form sizer of base 100, and the main window also gets an inner form for its children.
 */
#include "qzapi_wx/src/frame.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/floating.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/keyboard.h"
#include "qzapi_wx/src/sizer.h"
#include "qzapi_wx/src/statusline.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <algorithm>

namespace {

// Step 2: a menu item's main callback gets the item's handle and no record.
void runMenuCommand(const wxCommandEvent& event) {
    // An id that leads to no qzCBWidget is dropped quietly; ProcessEvent still reports the command
    // as handled.
    auto* item = dynamic_cast<qzCBWidget*>(qzFindWidgetById(event.GetId(), false));
    if (item != nullptr && item->callback.function != nullptr)
        item->callback.function(item, item->callback.clientData, nullptr);
}

// Step 3: true when the close callback vetoes a close that can be vetoed. A close that cannot
// be vetoed skips this call; the routing's close handling asks once and ignores the answer.
bool closeVetoed(qzwxFrame* frame, wxCloseEvent& event) {
    const qzCallbackPair pair = frame->destroyCallback;
    if (pair.function == nullptr || !event.CanVeto())
        return false;
    qzCallbackRecord record;
    record.word[0] = qzReasonWindowClosed;
    // The answer travels back in the record: word[1] goes in as 1, and a callback refuses the
    // close by setting it to 0.
    record.word[1] = 1;
    pair.function(frame, pair.clientData, &record);
    if (record.word[1] != 0)
        return false;
    event.Veto();
    return true;
}

void notifyFloatingFrames(qzwxFrame* frame, wxEventType type) {
    const qzEventNotifierList entries = frame->floatingFrames; // a function may change the list
    for (const qzEventNotifier& n : entries)
        if (n.type == type && n.function != nullptr)
            n.function(n.frame);
}

wxWindow* windowOf(qzHandle h) {
    return h != nullptr ? h->window : nullptr;
}

wxIcon builtInIcon() {
    wxBitmap bitmap(16, 16);
    {
        // The inner block ends the life of the memory DC, which must let go of the bitmap before
        // the icon copies it. The blue square of 12 pixels at (2, 2) leaves a white margin of 2 on
        // all sides of the 16.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetBrush(*wxBLUE_BRUSH);
        dc.DrawRectangle(2, 2, 12, 12);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

long mainWindowStyle(int flags) {
    long style = wxSYSTEM_MENU | wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;
    if (flags & 0x10)
        style |= wxMINIMIZE_BOX;
    if (flags & 0x20)
        style |= wxMAXIMIZE_BOX;
    // Tested last so that it overrides the bits above: 0x38 asks for both boxes but gets neither,
    // and no resize border.
    if (flags & 0x8)
        style &= ~(wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    return style;
}

} // namespace

qzwxFrame::qzwxFrame(wxWindow* parent, const std::string& title, const wxPoint& pos,
                     const wxSize& size, long style, const char* windowName)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(title), pos, size, style, windowName),
      qzWindowWidget(title) {}

qzwxFrame::~qzwxFrame() {
    qzReleaseWidget(this);
    if (clockTimer)
        clockTimer->Stop();
    // Floating frames are child windows and can be destroyed after this body has run; a null
    // ownerFrame keeps their destructors from reaching into a list that no longer exists.
    for (const qzEventNotifier& n : floatingFrames)
        n.frame->ownerFrame = nullptr;
    floatingFrames.clear();
}

void qzwxFrame::SetXResVal(int resource, qzWord value) {
    // value carries a pointer to a UTF-8 string; 0 clears the title.
    if (resource == QZR_TITLE)
        SetTitle(value != 0 ? wxString::FromUTF8(reinterpret_cast<const char*>(value)) : "");
    else
        qzWindowWidget::SetXResVal(resource, value);
}

bool qzwxFrame::ProcessEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    // The event type is tested before the cast, which is valid only for timer events. Timers with
    // another id go on to the routing.
    if (type == wxEVT_TIMER && clockTimer &&
        static_cast<wxTimerEvent&>(event).GetTimer().GetId() == qzClockTimerId) {
        qzUpdateIndicators(this);
        return true;
    }
    if (type == wxEVT_MENU) {
        runMenuCommand(static_cast<wxCommandEvent&>(event));
        return true;
    }
    // Ctrl+Q and Ctrl+W ask to close as the close box does (steps 3 and 4).
    if (type == wxEVT_CHAR_HOOK && qzIsCloseKey(static_cast<wxKeyEvent&>(event))) {
        // Close sends a wxEVT_CLOSE_WINDOW that comes back through this method, so the close
        // callback gets its chance to veto.
        Close();
        return true;
    }
    // A vetoed close must not reach the routing, which has its own close handling.
    if (type == wxEVT_CLOSE_WINDOW && closeVetoed(this, static_cast<wxCloseEvent&>(event)))
        return true;
    const bool processed =
        qzRouteEvent(*this, event, [this](wxEvent& e) { return wxFrame::ProcessEvent(e); });
    if (type == wxEVT_SIZE || type == wxEVT_MOVE || type == wxEVT_MAXIMIZE)
        notifyFloatingFrames(this, type);
    return processed;
}

qzHandle qzCreateFrame(qzHandle parent, const char* title, int width, int height) {
    if (!qzToolkitActive())
        return nullptr;
    auto* frame =
        new qzwxFrame(windowOf(parent), title != nullptr ? title : "", wxDefaultPosition,
                      wxSize(width, height), wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL, "frame");
    qzBindWidget(frame, frame);
    frame->SetSizer(new qzwxSizer(100));
    return frame;
}

qzHandle qzCreateStatusFrame(qzHandle parent, const char* title, int width, int height,
                             const wxIcon* icon) {
    if (!qzToolkitActive())
        return nullptr;
    auto* frame =
        new qzwxFrame(windowOf(parent), title != nullptr ? title : "", wxPoint(50, 50),
                      wxSize(width, height), wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL, "frame");
    qzBindWidget(frame, frame);
    if (icon != nullptr && icon->IsOk())
        frame->SetIcon(*icon);
    qzSetUpStatusLine(frame);
    frame->SetSizer(new qzwxSizer(100));
    return frame;
}

qzHandle qzCreateMainWindow(qzHandle parent, const char* title, const qzPosition* position,
                            const char* name) {
    if (!qzToolkitActive() || position == nullptr)
        return nullptr;
    // Here the record's x, y, width and height are the window's own position and size in pixels,
    // not fractions of a form.
    auto* frame = new qzwxFrame(
        windowOf(parent), title != nullptr ? title : "", wxPoint(position->x, position->y),
        wxSize(position->width, position->height), mainWindowStyle(position->flags), "frame");
    qzBindWidget(frame, frame);
    frame->SetIcon(builtInIcon());
    frame->SetSizer(new qzwxSizer(100));
    // This is the record fillParent writes for a parent without a sizer: all zeros in pixels. A
    // fractionBase of 0 becomes 100.
    qzPosition fill{0, 0,        0,
                    0, QZ_PIXEL, position->fractionBase != 0 ? position->fractionBase : 100};
    // A window named "main" gets the form "main_form". The temporary string lives until the call
    // returns, and qzCreateForm makes its own copy.
    const qzHandle form =
        qzCreateForm(frame, (std::string(name != nullptr ? name : "") + "_form").c_str(), &fill);
    // Showing waits until the form exists; with flag 0x4 the window stays hidden and the caller
    // has to show it.
    if (!(position->flags & 0x4))
        frame->Show();
    // The caller receives the inner form, not the frame, so children created with this handle land
    // in the form's sizer.
    return form;
}
