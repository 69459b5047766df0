// Callback records filled from wx events, with the X11 core numbering the program's handlers
// expect (2 key press, 3 key release, 4 button press, 5 button release, 6 motion, 12 expose,
// 22 configure, 33 client message).
#pragma once

#include "qzapi_wx/src/types.h"

#include <wx/dc.h>
#include <wx/event.h>

enum : int {
    qzXKeyPress = 2,
    qzXKeyRelease = 3,
    qzXButtonPress = 4,
    qzXButtonRelease = 5,
    qzXMotionNotify = 6,
    qzXExpose = 12,
    qzXConfigureNotify = 22,
    qzXClientMessage = 33,
};

// Modifier and button state bits.
constexpr qzWord qzShiftMask = 1, qzLockMask = 2, qzControlMask = 4;
constexpr qzWord qzButton1Mask = 0x100, qzButton2Mask = 0x200, qzButton3Mask = 0x400;

// Reasons of widget callbacks.
constexpr qzWord qzReasonValueChanged = 2, qzReasonFocus = 18, qzReasonResize = 39;

// The last pressed button: 1 left, 2 middle, 3 right, 0 none. Motion records report it.
int qzLastPressedButton();
void qzSetLastPressedButton(int button);

// The X type of a wx event (key down and character 2, key up 3, button downs and wheel 4,
// button ups 5, motion 6, paint 12, size and move 22, client message 33), or 0.
int qzXEventType(const wxEvent& event);

// Record of type 2 or 3: (type, widget, modifier state, key code).
qzCallbackRecord qzKeyRecord(int type, qzHandle widget, const wxKeyEvent& event);
// Record of type 4 or 5: (type, window, x, y, state, button number 1-5).
qzCallbackRecord qzButtonRecord(int type, wxWindow* window, const wxMouseEvent& event);
// Record of type 6: (6, window, x, y, state with the last pressed button).
qzCallbackRecord qzMotionRecord(wxWindow* window, const wxMouseEvent& event);
// Record of type 22: (22, widget, x, y, width, height).
qzCallbackRecord qzGeometryRecord(qzHandle widget, wxRect rect);
// Record of type 12: (12, 0, x, y, width, height; word 7 the drawing context).
qzCallbackRecord qzExposeRecord(wxRect rect, wxDC* dc);

// The button number of a press or release: left 1, middle 2, right 3, wheel 4 (rotation >= 1)
// or 5; 0 for other mouse events.
int qzButtonNumber(const wxMouseEvent& event);

// Fills a record for any event with an X type, as the widget handlers get it; dc is used for
// paint. False when the event has no X type.
bool qzRecordOfEvent(const wxEvent& event, qzHandle widget, wxDC* dc, qzCallbackRecord* record);
