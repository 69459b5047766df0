// qzWindowWidget and qzCBWidget: the resources every widget understands, the two callbacks of
// qzCBWidget, and how a wx event reaches a widget's callbacks and raw handlers before the wx
// class sees it.
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/drawcontexts.h"
#include "qzapi_wx/src/errors.h"
#include "qzapi_wx/src/fonts.h"
#include "qzapi_wx/src/records.h"
#include "qzapi_wx/src/sizer.h"
#include "qzapi_wx/src/statusline.h"
#include "qzapi_wx/src/strings.h"
#include "qzapi_wx/src/widget.h"

#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// 0x00BBGGRR, red in the low byte.
wxColour unpackColour(qzWord value) {
    // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33; bits above the low 24 are
    // ignored.
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qzWord packColour(const wxColour& c) {
    return c.Red() | (c.Green() << 8) | (c.Blue() << 16);
}

// A limit of -1 is switched off. The minimum is applied last and so wins over a smaller maximum:
// value 50 with minimum 80 and maximum 60 gives 80.
int limited(int value, int minimum, int maximum) {
    if (maximum != -1)
        value = std::min(value, maximum);
    if (minimum != -1)
        value = std::max(value, minimum);
    return value;
}

qzwxSizer* parentQzSizer(wxWindow* window) {
    wxWindow* parent = window->GetParent();
    return parent != nullptr ? dynamic_cast<qzwxSizer*>(parent->GetSizer()) : nullptr;
}

wxScrolledWindow* scrolledParent(wxWindow* window) {
    return dynamic_cast<wxScrolledWindow*>(window->GetParent());
}

// Changes one dimension by the first case that fits: a frame is resized within its limits, a
// window in a form has the value stored in the sizer, and a child of a scrolled window changes the
// virtual size. In other places the value has no effect.
void setExtent(qzWindowWidget* w, int resource, int value) {
    wxWindow* window = w->window;
    const bool isWidth = resource == QZR_WIDTH;
    if (dynamic_cast<wxFrame*>(window) != nullptr) {
        // Starting from the current size keeps the dimension that was not asked for.
        wxSize size = window->GetSize();
        if (isWidth)
            size.x = limited(value, w->minWidth, w->maxWidth);
        else
            size.y = limited(value, w->minHeight, w->maxHeight);
        window->SetSize(size);
        window->Refresh();
    } else if (qzwxSizer* sizer = parentQzSizer(window)) {
        sizer->StorePlacement(window, resource, value);
        sizer->Layout();
    } else if (wxScrolledWindow* scrolled = scrolledParent(window)) {
        wxSize virt = scrolled->GetVirtualSize();
        (isWidth ? virt.x : virt.y) = value;
        scrolled->SetVirtualSize(virt);
        // The virtual size is read back because wx does not report one smaller than the client
        // area; the child then fills the whole of it.
        window->SetSize(scrolled->GetVirtualSize());
    }
}

// Works like setExtent but without a scrolled case: outside frames and forms the position is
// ignored.
void setPosition(qzWindowWidget* w, int resource, int value) {
    wxWindow* window = w->window;
    if (dynamic_cast<wxFrame*>(window) != nullptr) {
        wxPoint p = window->GetPosition();
        (resource == QZR_X ? p.x : p.y) = value;
        window->Move(p);
    } else if (qzwxSizer* sizer = parentQzSizer(window)) {
        // The sizer must hold the new value before Layout runs, since a direct move would be
        // undone by the next layout.
        sizer->StorePlacement(window, resource, value);
        sizer->Layout();
    }
}

void setFont(wxWindow* window, qzWord id) {
    const wxFont* font = qzFindFont(static_cast<int>(id));
    if (font == nullptr)
        qzRuntimeError("Trying to use an undefined font id");
    window->SetFont(*font);
    // A new font can change the size the window needs, so its surroundings are laid out again.
    if (wxWindow* parent = window->GetParent())
        parent->Layout();
}

// Raw handlers get the widget itself, whereas qzCallWidgetCallback reports callbackOwner when one
// is set. The record is a copy made for this call, so the handler must not keep its address.
void call(qzWindowWidget* w, const qzCallbackPair& pair, qzCallbackRecord record) {
    if (pair.function != nullptr)
        pair.function(w, pair.clientData, &record);
}

// Step 1: while the event-wait interface selects this type, only every third event of it
// goes on.
bool heldForEventWait(qzWindowWidget* w, const wxEvent& event) {
    qzwxApp* app = qzGetApp();
    // A grab window limits the holding to that window; without one, events of every widget are
    // examined.
    if (app == nullptr || (app->grabWindow != nullptr && app->grabWindow != w->window))
        return false;
    for (int i = 0; i < app->selectedTypeCount; ++i) {
        if (app->selectedTypes[i] != event.GetEventType())
            continue;
        // The first two events raise the counter to 1 and 2 and are held; the third makes it 3,
        // resets it to 0 and goes on. The counter belongs to the selected type, so events of
        // different widgets count together.
        if (++app->passCounters[i] < 3)
            return true;
        app->passCounters[i] = 0;
        return false;
    }
    return false;
}

// A resize callback takes precedence: while one is set, the geometry handler hears nothing of size
// events, even of those that leave the size unchanged.
bool onSize(qzWindowWidget* w, const wxSizeEvent& event) {
    if (w->resizeCallback.function != nullptr) {
        const wxSize size = w->window->GetSize();
        // wx can send size events without a change of size; comparing with lastSize keeps them
        // from the callback. As lastSize starts at 0 by 0, the first real size is reported.
        if (size != w->lastSize) {
            qzCallbackRecord record;
            record.word[0] = qzReasonResize;
            qzCallWidgetCallback(w, w->resizeCallback, &record);
            // Stored after the callback, so lastSize still holds the previous size while the
            // callback runs.
            w->lastSize = size;
        }
        return false;
    }
    // The size comes from the event and the position from the window; onMove does the reverse, so
    // each record describes a full rectangle.
    if (w->geometryHandler.function != nullptr)
        call(w, w->geometryHandler,
             qzGeometryRecord(w, wxRect(w->window->GetPosition(), event.GetSize())));
    return false;
}

bool onMove(qzWindowWidget* w, const wxMoveEvent& event) {
    if (w->geometryHandler.function != nullptr)
        call(w, w->geometryHandler,
             qzGeometryRecord(w, wxRect(event.GetPosition(), w->window->GetSize())));
    return false;
}

bool onButtonDown(qzWindowWidget* w, const wxMouseEvent& event) {
    if (w->buttonPressHandler.function == nullptr)
        return false;
    // Turning the wheel calls the press handler but leaves the last pressed button as it was,
    // because no release will follow.
    if (event.GetEventType() != wxEVT_MOUSEWHEEL)
        qzSetLastPressedButton(qzButtonNumber(event));
    call(w, w->buttonPressHandler, qzButtonRecord(qzXButtonPress, w->window, event));
    return false;
}

// A right-button release counts as processed whether or not a handler takes it.
bool onButtonUp(qzWindowWidget* w, const wxMouseEvent& event) {
    if (w->buttonReleaseHandler.function != nullptr) {
        // Cleared before the handler runs, so code called from it already finds no button pressed.
        qzSetLastPressedButton(0);
        call(w, w->buttonReleaseHandler, qzButtonRecord(qzXButtonRelease, w->window, event));
    }
    return event.GetEventType() == wxEVT_RIGHT_UP;
}

bool onKey(qzWindowWidget* w, const wxKeyEvent& event) {
    const wxEventType t = event.GetEventType();
    // No null check is needed in this function, since call ignores an empty pair.
    if (t == wxEVT_KEY_UP) {
        call(w, w->keyReleaseHandler, qzKeyRecord(qzXKeyRelease, w, event));
        return false;
    }
    // Shift and Control produce no character event, so their press is reported from the key-down
    // event. Other keys wait for wxEVT_CHAR: pressing "a" sends both events but calls the handler
    // once.
    const bool modifierDown = t == wxEVT_KEY_DOWN && (event.GetKeyCode() == WXK_SHIFT ||
                                                      event.GetKeyCode() == WXK_CONTROL);
    if (modifierDown || t == wxEVT_CHAR)
        call(w, w->keyPressHandler, qzKeyRecord(qzXKeyPress, w, event));
    return false;
}

bool onPaint(qzWindowWidget* w) {
    // Without an expose handler, painting is left entirely to the wx class.
    if (w->exposeHandler.function == nullptr)
        return false;
    // wx wants a wxPaintDC created during the paint event. It lives on the stack, so no reference
    // to it may outlast this function.
    wxPaintDC dc(w->window);
    // Registering lets drawing code called by the handler find this context through the widget.
    // When it is refused, the record carries a null context instead.
    const bool registered = qzRegisterDrawContext(w, &dc, false);
    call(w, w->exposeHandler, qzExposeRecord(w->window->GetRect(), registered ? &dc : nullptr));
    // The handler may have released or replaced the context itself, so the entry is looked up
    // again, and it is released only while it is still a paint context.
    if (registered && dynamic_cast<wxPaintDC*>(qzFindDrawContext(w)) != nullptr)
        qzReleaseDrawContext(w);
    return true;
}

// A running modal dialog blocks the other windows, so its help text is shown in the dialog rather
// than in the general status line.
void showHelpText(wxWindow* window, const std::string& text) {
    auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(window));
    if (dialog != nullptr && dialog->IsModal())
        qzShowDialogStatusText(dialog, text);
    else
        qzShowStatusText(text);
}

// Help text is the condition for everything here: a widget without it neither takes the focus on
// entry nor gets a tooltip.
bool onEnter(qzWindowWidget* w) {
    if (w->helpText.empty())
        return false;
    showHelpText(w->window, w->helpText);
    const qzwxApp* app = qzGetApp();
    if (app != nullptr && app->focusMode == 1)
        w->window->SetFocus();
    // Set again on each entry, so a changed helpText reaches the tooltip the next time the pointer
    // comes in.
    if ((app != nullptr && app->toolTipsEverywhere) || w->showToolTip)
        w->window->SetToolTip(wxString::FromUTF8(w->helpText));
    return false;
}

bool onClose(qzWindowWidget* w) {
    // Copied first because the widget's own pair is cleared before the call.
    const qzCallbackPair pair = w->destroyCallback;
    if (pair.function == nullptr)
        return false;
    w->destroyCallback = {}; // the destructor must not call it again
    qzCallbackRecord record;
    record.word[0] = qzReasonWindowClosed;
    record.word[1] = 1;
    pair.function(w, pair.clientData, &record);
    // Not claiming the event leaves the actual closing to the wx class.
    return false;
}

} // namespace

// Callback resources take a pointer to a pair and copy the pair, so the caller's need not outlive
// the call. Colours are packed words, and a name is a pointer to characters that is copied too.
void qzWindowWidget::SetXResVal(int resource, qzWord value) {
    switch (resource) {
    case QZR_BACKGROUND:
        window->SetBackgroundStyle(wxBG_STYLE_COLOUR);
        window->SetBackgroundColour(unpackColour(value));
        window->Refresh();
        break;
    case QZR_DESTROY_CALLBACK:
        destroyCallback = qzCopyCallbackPair(value);
        break;
    case QZR_SENSITIVE:
        window->Enable(value != 0);
        break;
    case QZR_EXPOSE_CALLBACK:
        exposeHandler = qzCopyCallbackPair(value);
        break;
    case QZR_FOREGROUND:
        window->SetForegroundColour(unpackColour(value));
        window->Refresh();
        break;
    case QZR_FONT:
        setFont(window, value);
        break;
    case QZR_WIDTH:
    case QZR_HEIGHT:
        setExtent(this, resource, static_cast<int>(value));
        break;
    case QZR_X:
    case QZR_Y:
        setPosition(this, resource, static_cast<int>(value));
        break;
    case QZR_NAME:
        // A null pointer gives an empty name; constructing a string from null would be undefined.
        name = value != 0 ? reinterpret_cast<const char*>(value) : "";
        break;
    case QZR_MAX_HEIGHT:
    case QZR_MAX_WIDTH:
        (resource == QZR_MAX_WIDTH ? maxWidth : maxHeight) = static_cast<int>(value);
        // The stored limits also serve setExtent, which applies them to later width and height
        // requests for frames.
        window->SetSizeHints(-1, -1, maxWidth, maxHeight);
        break;
    case QZR_MIN_HEIGHT:
    case QZR_MIN_WIDTH:
        (resource == QZR_MIN_WIDTH ? minWidth : minHeight) = static_cast<int>(value);
        window->SetSizeHints(minWidth, minHeight, -1, -1);
        break;
    case QZR_RESIZE_CALLBACK:
        resizeCallback = qzCopyCallbackPair(value);
        break;
    case QZR_USER_DATA:
        userData = value;
        break;
    default:
        qzWidget::SetXResVal(resource, value);
    }
}

void qzWindowWidget::GetXResVal(int resource, qzWord* out) {
    switch (resource) {
    case QZR_BACKGROUND:
        *out = packColour(window->GetBackgroundColour());
        break;
    case QZR_FOREGROUND:
        *out = packColour(window->GetForegroundColour());
        break;
    // The result points into the widget itself: it shows later changes and is valid only as long
    // as the widget lives.
    case QZR_DESTROY_CALLBACK:
        *out = reinterpret_cast<qzWord>(&destroyCallback);
        break;
    case QZR_RESIZE_CALLBACK:
        *out = reinterpret_cast<qzWord>(&resizeCallback);
        break;
    case QZR_SENSITIVE:
        *out = window->IsEnabled() ? 1 : 0;
        break;
    case QZR_HEIGHT:
        *out = window->GetSize().y;
        break;
    case QZR_WIDTH:
        *out = window->GetSize().x;
        break;
    case QZR_X:
        *out = window->GetPosition().x;
        break;
    case QZR_Y:
        *out = window->GetPosition().y;
        break;
    case QZR_SCREEN_X:
    case QZR_SCREEN_Y: {
        const wxPoint p = window->ClientToScreen(window->GetPosition());
        *out = resource == QZR_SCREEN_X ? p.x : p.y;
        break;
    }
    case QZR_NAME:
        *out = reinterpret_cast<qzWord>(qzCopyString(name));
        break;
    case QZR_USER_DATA:
        *out = userData;
        break;
    default:
        qzWidget::GetXResVal(resource, out);
    }
}

// Takes the two resources it owns and passes the rest down; a number the base classes do not know
// either ends in the error of qzWidget.
void qzCBWidget::SetXResVal(int resource, qzWord value) {
    if (resource == QZR_CALLBACK)
        callback = qzCopyCallbackPair(value);
    else if (resource == QZR_FOCUS_CALLBACK)
        callback2 = qzCopyCallbackPair(value);
    else
        qzWindowWidget::SetXResVal(resource, value);
}

void qzCBWidget::GetXResVal(int resource, qzWord* out) {
    if (resource == QZR_CALLBACK)
        *out = reinterpret_cast<qzWord>(&callback);
    else if (resource == QZR_FOCUS_CALLBACK)
        *out = reinterpret_cast<qzWord>(&callback2);
    else
        qzWindowWidget::GetXResVal(resource, out);
}

// Sorts the event by its type, which also fixes its class and so justifies the static casts. The
// result only says whether the toolkit handled it: qzRouteEvent gives the event to the wx class
// either way.
bool qzWindowWidget::HandleEvent(wxEvent& event) {
    // A held event reaches no callback or raw handler below.
    if (heldForEventWait(this, event))
        return true;
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_SIZE)
        return onSize(this, static_cast<wxSizeEvent&>(event));
    if (t == wxEVT_MOVE)
        return onMove(this, static_cast<wxMoveEvent&>(event));
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_MIDDLE_DOWN || t == wxEVT_RIGHT_DOWN ||
        t == wxEVT_MOUSEWHEEL)
        return onButtonDown(this, static_cast<wxMouseEvent&>(event));
    if (t == wxEVT_LEFT_UP || t == wxEVT_MIDDLE_UP || t == wxEVT_RIGHT_UP)
        return onButtonUp(this, static_cast<wxMouseEvent&>(event));
    if (t == wxEVT_MOTION) {
        if (motionHandler.function != nullptr)
            call(this, motionHandler, qzMotionRecord(window, static_cast<wxMouseEvent&>(event)));
        return false;
    }
    if (t == wxEVT_KEY_DOWN || t == wxEVT_KEY_UP || t == wxEVT_CHAR)
        return onKey(this, static_cast<wxKeyEvent&>(event));
    // With an expose handler the erase counts as handled, as that handler draws the window's
    // contents.
    if (t == wxEVT_ERASE_BACKGROUND)
        return exposeHandler.function != nullptr;
    if (t == wxEVT_PAINT)
        return onPaint(this);
    if (t == wxEVT_ENTER_WINDOW)
        return onEnter(this);
    if (t == wxEVT_CLOSE_WINDOW)
        return onClose(this);
    return false;
}

bool qzCBWidget::HandleEvent(wxEvent& event) {
    // The focus callback runs before the event-wait check, so it is never held back, and it
    // reports callbackOwner when set.
    if (event.GetEventType() == wxEVT_SET_FOCUS) {
        qzCallbackRecord record;
        record.word[0] = qzReasonFocus;
        qzCallWidgetCallback(this, callback2, &record);
    }
    return qzWindowWidget::HandleEvent(event);
}
