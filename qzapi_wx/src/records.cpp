/*
 * Translates wx events into callback records whose word 0 is an X event type and whose other words
 * depend on that type. qzRecordOfEvent classifies the event, casts it to the matching wx class and
 * hands it to one of the builders, which can also be called directly. The one piece of shared
 * state is the last pressed button, which callers store and motion records read.
 */
#include "qzapi_wx/src/records.h"

#include <wx/utils.h>
#include <wx/window.h>

namespace {

int lastPressed = 0;

// Wheel buttons 4 and 5, and 0 for no button, have no mask and add nothing to the state word.
qzWord buttonMask(int button) {
    switch (button) {
    case 1:
        return qzButton1Mask;
    case 2:
        return qzButton2Mask;
    case 3:
        return qzButton3Mask;
    default:
        return 0;
    }
}

qzWord modifiers(const wxKeyboardState& state) {
    return (state.ShiftDown() ? qzShiftMask : 0) | (state.ControlDown() ? qzControlMask : 0);
}

qzWord pointer(const void* p) {
    return reinterpret_cast<qzWord>(p);
}

} // namespace

int qzLastPressedButton() {
    return lastPressed;
}

void qzSetLastPressedButton(int button) {
    lastPressed = button;
}

// Key down and char both count as a press, so one keystroke can produce two. A wheel turn is a
// press without a release. Other types, double clicks among them, give 0.
int qzXEventType(const wxEvent& event) {
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_KEY_DOWN || t == wxEVT_CHAR)
        return qzXKeyPress;
    if (t == wxEVT_KEY_UP)
        return qzXKeyRelease;
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_MIDDLE_DOWN || t == wxEVT_RIGHT_DOWN ||
        t == wxEVT_MOUSEWHEEL)
        return qzXButtonPress;
    if (t == wxEVT_LEFT_UP || t == wxEVT_MIDDLE_UP || t == wxEVT_RIGHT_UP)
        return qzXButtonRelease;
    if (t == wxEVT_MOTION)
        return qzXMotionNotify;
    if (t == wxEVT_PAINT)
        return qzXExpose;
    if (t == wxEVT_SIZE || t == wxEVT_MOVE)
        return qzXConfigureNotify;
    return 0;
}

int qzButtonNumber(const wxMouseEvent& event) {
    // A rotation of 120 gives button 4 and -120 gives 5.
    if (event.GetEventType() == wxEVT_MOUSEWHEEL)
        return event.GetWheelRotation() >= 1 ? 4 : 5;
    switch (event.GetButton()) {
    case wxMOUSE_BTN_LEFT:
        return 1;
    case wxMOUSE_BTN_MIDDLE:
        return 2;
    case wxMOUSE_BTN_RIGHT:
        return 3;
    default:
        return 0;
    }
}

qzCallbackRecord qzKeyRecord(int type, qzHandle widget, const wxKeyEvent& event) {
    qzCallbackRecord r;
    r.word[0] = type;
    r.word[1] = pointer(widget);
    r.word[2] = modifiers(event);
    r.word[3] = event.GetKeyCode();
    return r;
}

qzCallbackRecord qzButtonRecord(int type, wxWindow* window, const wxMouseEvent& event) {
    const int button = qzButtonNumber(event);
    qzCallbackRecord r;
    r.word[0] = type;
    r.word[1] = pointer(window);
    // This is the wxWindow pointer, whereas key and geometry records carry the qzHandle; the two
    // addresses can differ for one widget.
    r.word[2] = event.GetX();
    r.word[3] = event.GetY();
    r.word[4] = modifiers(event) | buttonMask(button);
    r.word[5] = button;
    return r;
}

qzCallbackRecord qzMotionRecord(wxWindow* window, const wxMouseEvent& event) {
    qzCallbackRecord r;
    r.word[0] = qzXMotionNotify;
    r.word[1] = pointer(window);
    r.word[2] = event.GetX();
    r.word[3] = event.GetY();
    // A motion event names no changed button, so the stored one is used; its mask stays in the
    // records until another number is stored. Caps lock is read from the keyboard here only.
    r.word[4] =
        modifiers(event) | (wxGetKeyState(WXK_CAPITAL) ? qzLockMask : 0) | buttonMask(lastPressed);
    return r;
}

qzCallbackRecord qzGeometryRecord(qzHandle widget, wxRect rect) {
    qzCallbackRecord r;
    r.word[0] = qzXConfigureNotify;
    r.word[1] = pointer(widget);
    r.word[2] = rect.x;
    r.word[3] = rect.y;
    r.word[4] = rect.width;
    r.word[5] = rect.height;
    return r;
}

qzCallbackRecord qzExposeRecord(wxRect rect, wxDC* dc) {
    qzCallbackRecord r;
    r.word[0] = qzXExpose;
    r.word[2] = rect.x;
    r.word[3] = rect.y;
    r.word[4] = rect.width;
    r.word[5] = rect.height;
    // Only borrowed: the record is of use no longer than the dc lives.
    r.word[7] = pointer(dc);
    return r;
}

// The casts below rely on the grouping in qzXEventType, so a type added there must have the event
// class used here. On false the record is left untouched.
bool qzRecordOfEvent(const wxEvent& event, qzHandle widget, wxDC* dc, qzCallbackRecord* record) {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    const int type = qzXEventType(event);
    switch (type) {
    case qzXKeyPress:
    case qzXKeyRelease:
        *record = qzKeyRecord(type, widget, static_cast<const wxKeyEvent&>(event));
        return true;
    case qzXButtonPress:
    case qzXButtonRelease:
        *record = qzButtonRecord(type, window, static_cast<const wxMouseEvent&>(event));
        return true;
    case qzXMotionNotify:
        *record = qzMotionRecord(window, static_cast<const wxMouseEvent&>(event));
        return true;
    case qzXExpose:
        *record = qzExposeRecord(window != nullptr ? window->GetRect() : wxRect(), dc);
        return true;
    case qzXConfigureNotify: {
        // The event supplies only the size or the position, and the window the rest: a resize to
        // 200 by 100 at (10, 20) gives 10, 20, 200, 100.
        wxRect rect = window != nullptr ? window->GetRect() : wxRect();
        if (event.GetEventType() == wxEVT_SIZE)
            rect.SetSize(static_cast<const wxSizeEvent&>(event).GetSize());
        else
            rect.SetPosition(static_cast<const wxMoveEvent&>(event).GetPosition());
        *record = qzGeometryRecord(widget, rect);
        return true;
    }
    default:
        return false;
    }
}
