// How a wx event reaches a widget's callbacks and raw handlers before the wx class sees it.
#include "qzapi_wx/src/events.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/drawcontexts.h"
#include "qzapi_wx/src/records.h"
#include "qzapi_wx/src/statusline.h"
#include "qzapi_wx/src/widget.h"

#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace {

void call(qzWindowWidget* w, const qzCallbackPair& pair, qzCallbackRecord record) {
    if (pair.function != nullptr)
        pair.function(w, pair.clientData, &record);
}

// Step 1: while the event-wait interface selects this type, only every third event of it
// goes on.
bool heldForEventWait(qzWindowWidget* w, const wxEvent& event) {
    qzwxApp* app = qzGetApp();
    if (app == nullptr || (app->grabWindow != nullptr && app->grabWindow != w->window))
        return false;
    for (int i = 0; i < app->selectedTypeCount; ++i) {
        if (app->selectedTypes[i] != event.GetEventType())
            continue;
        if (++app->passCounters[i] < 3)
            return true;
        app->passCounters[i] = 0;
        return false;
    }
    return false;
}

bool onSize(qzWindowWidget* w, const wxSizeEvent& event) {
    if (w->resizeCallback.function != nullptr) {
        const wxSize size = w->window->GetSize();
        if (size != w->lastSize) {
            qzCallbackRecord record;
            record.word[0] = qzReasonResize;
            qzCallWidgetCallback(w, w->resizeCallback, &record);
            w->lastSize = size;
        }
        return false;
    }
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
    if (event.GetEventType() != wxEVT_MOUSEWHEEL)
        qzSetLastPressedButton(qzButtonNumber(event));
    call(w, w->buttonPressHandler, qzButtonRecord(qzXButtonPress, w->window, event));
    return false;
}

// A right-button release counts as processed whether or not a handler takes it.
bool onButtonUp(qzWindowWidget* w, const wxMouseEvent& event) {
    if (w->buttonReleaseHandler.function != nullptr) {
        qzSetLastPressedButton(0);
        call(w, w->buttonReleaseHandler, qzButtonRecord(qzXButtonRelease, w->window, event));
    }
    return event.GetEventType() == wxEVT_RIGHT_UP;
}

bool onKey(qzWindowWidget* w, const wxKeyEvent& event) {
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_KEY_UP) {
        call(w, w->keyReleaseHandler, qzKeyRecord(qzXKeyRelease, w, event));
        return false;
    }
    const bool modifierDown = t == wxEVT_KEY_DOWN && (event.GetKeyCode() == WXK_SHIFT ||
                                                      event.GetKeyCode() == WXK_CONTROL);
    if (modifierDown || t == wxEVT_CHAR)
        call(w, w->keyPressHandler, qzKeyRecord(qzXKeyPress, w, event));
    return false;
}

bool onPaint(qzWindowWidget* w) {
    if (w->exposeHandler.function == nullptr)
        return false;
    wxPaintDC dc(w->window);
    const bool registered = qzRegisterDrawContext(w, &dc, false);
    call(w, w->exposeHandler, qzExposeRecord(w->window->GetRect(), registered ? &dc : nullptr));
    if (registered && dynamic_cast<wxPaintDC*>(qzFindDrawContext(w)) != nullptr)
        qzReleaseDrawContext(w);
    return true;
}

void showHelpText(wxWindow* window, const std::string& text) {
    auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(window));
    if (dialog != nullptr && dialog->IsModal())
        qzShowDialogStatusText(dialog, text);
    else
        qzShowStatusText(text);
}

bool onEnter(qzWindowWidget* w) {
    if (w->helpText.empty())
        return false;
    showHelpText(w->window, w->helpText);
    const qzwxApp* app = qzGetApp();
    if (app != nullptr && app->focusMode == 1)
        w->window->SetFocus();
    if ((app != nullptr && app->toolTipsEverywhere) || w->showToolTip)
        w->window->SetToolTip(wxString::FromUTF8(w->helpText));
    return false;
}

bool onClose(qzWindowWidget* w) {
    const qzCallbackPair pair = w->destroyCallback;
    if (pair.function == nullptr)
        return false;
    w->destroyCallback = {}; // the destructor must not call it again
    qzCallbackRecord record;
    record.word[0] = qzReasonWindowClosed;
    record.word[1] = 1;
    pair.function(w, pair.clientData, &record);
    return false;
}

} // namespace

bool qzWindowWidget::HandleEvent(wxEvent& event) {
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
    if (event.GetEventType() == wxEVT_SET_FOCUS) {
        qzCallbackRecord record;
        record.word[0] = qzReasonFocus;
        qzCallWidgetCallback(this, callback2, &record);
    }
    return qzWindowWidget::HandleEvent(event);
}

qzHandle qzCallbackHandle(qzWindowWidget* w) {
    return w->callbackOwner != nullptr ? w->callbackOwner : w;
}

void qzCallWidgetCallback(qzWindowWidget* w, const qzCallbackPair& pair, qzCallbackRecord* record) {
    if (pair.function != nullptr)
        pair.function(qzCallbackHandle(w), pair.clientData, record);
}

void qzAddEventHandler(qzHandle w, long mask, qzCallbackFn function, qzWord clientData) {
    auto* widget = dynamic_cast<qzWindowWidget*>(w);
    if (!qzGuard(w) || widget == nullptr)
        return;
    const qzCallbackPair pair{function, clientData};
    if (mask & qzKeyPressMask)
        widget->keyPressHandler = pair;
    if (mask & qzKeyReleaseMask)
        widget->keyReleaseHandler = pair;
    if (mask & qzButtonPressMask)
        widget->buttonPressHandler = pair;
    if (mask & qzButtonReleaseMask)
        widget->buttonReleaseHandler = pair;
    if (mask & (qzPointerMotionMask | qzButtonMotionMask))
        widget->motionHandler = pair;
    if (mask & qzExposureMask)
        widget->exposeHandler = pair;
    if (mask & qzStructureNotifyMask)
        widget->geometryHandler = pair;
}

void qzRemoveEventHandler(qzHandle w, long mask) {
    qzAddEventHandler(w, mask, nullptr, 0);
}
