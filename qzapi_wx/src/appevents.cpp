/*
 * Routes wx events to application-wide hooks by X event type and lets a caller wait for chosen
 * events. During a wait, FilterEvent clones a wanted event into caughtEvent and consumes it;
 * otherwise it runs the idle handler or the first matching filter. qzWaitEvent and qzEventLoop set
 * up the wait in the application's fields, run events through dispatchFor and turn the clone into
 * eventRecord; waitRunning keeps them from nesting. Client messages are queued, and ProcessEvent
 * hands them to their handler or, during a wait, to FilterEvent.
 */
#include "qzapi_wx/src/appevents.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/events.h"
#include "qzapi_wx/src/records.h"
#include "qzapi_wx/src/timers.h"
#include "qzapi_wx/src/widget.h"

#include <wx/apptrait.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t clientMessageBytes = 36;

wxDEFINE_EVENT(qzEVT_CLIENT_MESSAGE, wxEvent);

// The toolkit's own client message: 36 bytes for the client-message handler.
class qzClientMessageEvent : public wxEvent {
  public:
    // The caller must supply at least 36 readable bytes; they are copied, so the event does not
    // depend on the source afterwards.
    explicit qzClientMessageEvent(const void* bytes) : wxEvent(0, qzEVT_CLIENT_MESSAGE) {
        std::memcpy(data, bytes, clientMessageBytes);
    }
    // FilterEvent keeps a caught event through Clone, and recordOfCaught casts the clone back to
    // this class, so the full type has to be copied.
    wxEvent* Clone() const override { return new qzClientMessageEvent(*this); }
    unsigned char data[clientMessageBytes] = {};
};

int filterDepth = 0;
bool waitRunning = false;

qzCallbackRecord clientMessageRecord(const qzClientMessageEvent& event) {
    qzCallbackRecord record;
    record.word[0] = qzXClientMessage;
    std::memcpy(&record.word[1], event.data, clientMessageBytes);
    return record;
}

// One X type can stand for several wx types: a button press becomes three, one for each button. An
// unknown X type gives an empty list, so nothing is selected or registered for it.
std::vector<wxEventType> wxTypesOfXType(int xType) {
    switch (xType) {
    case qzXKeyPress:
        return {wxEVT_KEY_DOWN, wxEVT_CHAR};
    case qzXKeyRelease:
        return {wxEVT_KEY_UP};
    case qzXButtonPress:
        return {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN};
    case qzXButtonRelease:
        return {wxEVT_LEFT_UP, wxEVT_MIDDLE_UP, wxEVT_RIGHT_UP};
    case qzXMotionNotify:
        return {wxEVT_MOTION};
    case qzXExpose:
        return {wxEVT_PAINT};
    case qzXConfigureNotify:
        return {wxEVT_SIZE, wxEVT_MOVE};
    case qzXClientMessage:
        return {qzEVT_CLIENT_MESSAGE};
    default:
        return {};
    }
}

std::vector<wxEventType> wxTypesOfMask(long mask) {
    std::vector<wxEventType> types;
    const auto add = [&types](int xType) {
        for (wxEventType t : wxTypesOfXType(xType))
            types.push_back(t);
    };
    if (mask & qzKeyPressMask)
        add(qzXKeyPress);
    if (mask & qzKeyReleaseMask)
        add(qzXKeyRelease);
    if (mask & qzButtonPressMask)
        add(qzXButtonPress);
    if (mask & qzButtonReleaseMask)
        add(qzXButtonRelease);
    // Both masks lead to the same X type; testing them together adds wxEVT_MOTION only once.
    if (mask & (qzButtonMotionMask | qzPointerMotionMask))
        add(qzXMotionNotify);
    if (mask & qzExposureMask)
        add(qzXExpose);
    if (mask & qzStructureNotifyMask)
        add(qzXConfigureNotify);
    return types;
}

// The counts mark the end of each table; entries beyond them may be left from an earlier wait and
// must not be looked at.
bool selected(const qzwxApp& app, wxEventType type) {
    for (int i = 0; i < app.selectedTypeCount; ++i)
        if (app.selectedTypes[i] == type)
            return true;
    for (int i = 0; i < app.handlerTypeCount; ++i)
        if (app.handlerTypes[i].type == type)
            return true;
    return false;
}

bool fromGrabWindow(const qzwxApp& app, const wxEvent& event) {
    return app.grabWindow == nullptr || event.GetEventObject() == app.grabWindow;
}

// Step 4 of FilterEvent: the first filter of the event's window and X type decides.
int runEventFilters(qzwxApp& app, wxEvent& event) {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    const qzHandle widget = qzWidgetOfWindow(window);
    const int xType = qzXEventType(event);
    // -1 tells wx to go on with its normal processing.
    if (widget == nullptr || xType == 0)
        return -1;
    for (const qzEventFilter& filter : app.eventFilters) {
        if ((filter.window != nullptr && filter.window != window) || filter.xEventType != xType)
            continue;
        // A matching entry without a function still ends the search, so later entries for the same
        // window and type are not asked.
        if (filter.function == nullptr)
            return -1;
        // Declared outside the if because the record is built from this context, which has to live
        // until the filter returns.
        std::unique_ptr<wxPaintDC> dc;
        if (xType == qzXExpose)
            dc = std::make_unique<wxPaintDC>(window);
        qzCallbackRecord record;
        qzRecordOfEvent(event, widget, dc.get(), &record);
        // The list is not read again after this call, so a filter that adds another one does not
        // disturb the loop.
        return filter.function(widget, &record);
    }
    return -1;
}

qzCallbackRecord recordOfCaught(const wxEvent& event) {
    if (event.GetEventType() == qzEVT_CLIENT_MESSAGE)
        return clientMessageRecord(static_cast<const qzClientMessageEvent&>(event));
    qzCallbackRecord record;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    // No device context is passed: the clone is looked at after its dispatch, when the painting it
    // belonged to is over.
    qzRecordOfEvent(event, qzWidgetOfWindow(window), nullptr, &record);
    return record;
}

// Runs the events that are there now (or that come within timeoutMs), in an event loop of
// their own when none is running.
void dispatchFor(int timeoutMs) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> own;
    // Declared after own so that it is destroyed first, while the loop it made active still
    // exists.
    std::unique_ptr<wxEventLoopActivator> activation;
    if (loop == nullptr) {
        own.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = own.get();
        activation = std::make_unique<wxEventLoopActivator>(loop);
    }
    // Waits only when nothing is there yet; a timeout of 0 never waits and just empties the queue.
    if (timeoutMs > 0 && !loop->Pending())
        loop->DispatchTimeout(timeoutMs);
    while (loop->Pending())
        loop->Dispatch();
    // Runs what QueueEvent has stored, posted client messages included, so that a wait can catch
    // them before this returns.
    wxTheApp->ProcessPendingEvents();
}

} // namespace

int qzwxApp::FilterEvent(wxEvent& event) {
    // A filter or the idle handler may set off further events; these pass unfiltered, which
    // prevents endless recursion.
    if (filterDepth > 0)
        return -1;
    ++filterDepth;
    int result = -1;
    if (waitingForEvent && selected(*this, event.GetEventType()) && fromGrabWindow(*this, event)) {
        // The original does not outlive its dispatch, hence the clone. Clearing waitingForEvent
        // makes the first match the only one, and the result 1 tells wx that the event is dealt
        // with, so its widget does not get it.
        caughtEvent.reset(event.Clone());
        waitingForEvent = false;
        result = 1;
    } else if (event.GetEventType() == wxEVT_IDLE) {
        if (idleHandler != nullptr)
            idleHandler(nullptr);
    } else if (!eventFilters.empty()) {
        result = runEventFilters(*this, event);
    }
    --filterDepth;
    return result;
}

bool qzwxApp::ProcessEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == qzEVT_CLIENT_MESSAGE) {
        // This branch returns before wxApp::ProcessEvent, which would have called FilterEvent, so
        // a waiting caller is served by calling it here.
        if (waitingForEvent || eventWaitGrab)
            return FilterEvent(event) == 1;
        qzCallbackRecord record = clientMessageRecord(static_cast<qzClientMessageEvent&>(event));
        if (clientMessageHandler != nullptr)
            clientMessageHandler(&record);
        return true;
    }
    if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) {
        const int xType = type == wxEVT_KEY_DOWN ? qzXKeyPress : qzXKeyRelease;
        qzCallbackRecord record = qzKeyRecord(xType, nullptr, static_cast<wxKeyEvent&>(event));
        // A copy, because a handler may call qzAddKeyHandler and reallocate the vector during the
        // loop. A handler added that way first runs for the next key event.
        const std::vector<qzKeyHandler> handlers = keyHandlers;
        for (const qzKeyHandler& h : handlers)
            if (h.xEventType == xType && h.function != nullptr)
                h.function(nullptr, 0, &record);
    } else if (type == wxEVT_IDLE) {
        qzDeleteDeferred();
    }
    // Key events go on to wx whatever the handlers did; their return is not used.
    return wxApp::ProcessEvent(event);
}

void qzAddEventFilter(qzHandle window, int xEventType, qzEventFilterFn function) {
    if (!qzToolkitActive())
        return;
    // Appended, so with several filters for one window and type the earliest one decides. A null
    // handle is stored as a null window, which matches every window.
    qzGetApp()->eventFilters.push_back(
        {window != nullptr ? window->window : nullptr, xEventType, function});
}

void qzAddKeyHandler(int xEventType, qzCallbackFn function) {
    if (!qzToolkitActive() || (xEventType != qzXKeyPress && xEventType != qzXKeyRelease))
        return;
    qzwxApp* app = qzGetApp();
    app->keyHandlers.push_back({xEventType, function});
    app->keyHandlerCount = static_cast<int>(app->keyHandlers.size());
}

void qzSetIdleHandler(void (*function)(void*)) {
    if (qzToolkitActive())
        qzGetApp()->idleHandler = function;
}

void qzSetClientMessageHandler(void (*function)(qzCallbackRecord*)) {
    if (qzToolkitActive())
        qzGetApp()->clientMessageHandler = function;
}

void qzPostClientMessage(const void* data) {
    if (!qzToolkitActive() || data == nullptr)
        return;
    // QueueEvent takes ownership of the event, and the event holds its own copy of the bytes, so
    // the caller may reuse data at once.
    qzGetApp()->QueueEvent(new qzClientMessageEvent(data));
}

// Handles the events that are there now and returns the first match, or null when there is none;
// it does not block. The result points to the application's single eventRecord, which the next
// wait overwrites, so callers copy what they want to keep.
const qzCallbackRecord* qzWaitEvent(qzHandle window, long mask) {
    if (!qzToolkitActive() || waitRunning)
        return nullptr;
    qzwxApp* app = qzGetApp();
    const std::vector<wxEventType> types = wxTypesOfMask(mask);
    waitRunning = true;
    app->selectedTypeCount = 0;
    for (wxEventType t : types) {
        if (app->selectedTypeCount == qzEventTableSize)
            break;
        app->passCounters[app->selectedTypeCount] = 0;
        app->selectedTypes[app->selectedTypeCount++] = t;
    }
    app->grabWindow = window != nullptr ? window->window : nullptr;
    app->eventWaitGrab = true;
    app->waitingForEvent = true;
    // Drops an event left from an earlier wait, which would otherwise be returned as this one's
    // result.
    app->caughtEvent.reset();
    dispatchFor(0);
    app->waitingForEvent = app->eventWaitGrab = false;
    app->selectedTypeCount = 0;
    app->grabWindow = nullptr;
    waitRunning = false;
    if (!app->caughtEvent)
        return nullptr;
    app->eventRecord = recordOfCaught(*app->caughtEvent);
    return &app->eventRecord;
}

void qzSetEventLoopHandler(int xEventType, int (*function)(qzCallbackRecord*)) {
    // Refused while a wait runs, because qzEventLoop is then using the table and calls handlers
    // from it.
    if (!qzToolkitActive() || waitRunning)
        return;
    qzwxApp* app = qzGetApp();
    // Keep the other types' entries; replace this type's.
    int kept = 0;
    // Entries move down in place; kept never passes i, so none is overwritten before it is read.
    // With X types 2, 2, 4 and type 2 being replaced, the entry for 4 moves to slot 0 and the new
    // ones for 2 take slots 1 and 2.
    for (int i = 0; i < app->handlerTypeCount; ++i)
        if (app->handlerTypes[i].xEventType != xEventType)
            app->handlerTypes[kept++] = app->handlerTypes[i];
    app->handlerTypeCount = kept;
    if (function == nullptr)
        return;
    for (wxEventType t : wxTypesOfXType(xEventType))
        if (app->handlerTypeCount < qzEventTableSize)
            app->handlerTypes[app->handlerTypeCount++] = {t, xEventType, function};
}

// Serves caught events until a handler returns 0 or the application begins to exit. Without a
// registered handler it returns at once, as nothing could end the wait but the exit.
void qzEventLoop() {
    if (!qzToolkitActive() || waitRunning || qzGetApp()->handlerTypeCount == 0)
        return;
    qzwxApp* app = qzGetApp();
    waitRunning = true;
    for (bool more = true; more && !app->exiting;) {
        app->caughtEvent.reset();
        app->waitingForEvent = true;
        // The 50 ms limit brings control back to test exiting even when no event arrives.
        while (app->waitingForEvent && !app->exiting)
            dispatchFor(50);
        // Nothing caught means that the inner loop ended because the application is exiting.
        if (!app->caughtEvent)
            break;
        app->eventRecord = recordOfCaught(*app->caughtEvent);
        const int xType = static_cast<int>(app->eventRecord.word[0]);
        for (int i = 0; i < app->handlerTypeCount; ++i) {
            // A key press has two entries, for wxEVT_KEY_DOWN and wxEVT_CHAR, with the same
            // function; stopping at the first calls it once per event.
            if (app->handlerTypes[i].xEventType == xType) {
                more = app->handlerTypes[i].function(&app->eventRecord) != 0;
                break;
            }
        }
    }
    app->waitingForEvent = false;
    waitRunning = false;
}
