// Application-wide event hooks: raw event filters, key handlers, idle and client-message
// handlers, and the event-wait interface for code written for an X event loop.
#pragma once

#include "qzapi_wx/src/types.h"

// Called as function (widget, record); returns -1 to go on as usual, 0 or 1 to count the
// event as processed.
using qzEventFilterFn = int (*)(qzHandle widget, qzCallbackRecord* record);

// Adds a filter for X event type xEventType of window's widget, or of every widget (null).
// The first matching filter of an event decides.
void qzAddEventFilter(qzHandle window, int xEventType, qzEventFilterFn function);

// Adds a handler called as function (null, null, key record) for every key press (type 2) or
// key release (type 3) that no window took.
void qzAddKeyHandler(int xEventType, qzCallbackFn function);

// Called with null on every idle event.
void qzSetIdleHandler(void (*function)(void* data));
// Called with a record of type 33 whose bytes from word 1 on hold the posted 36 bytes.
void qzSetClientMessageHandler(void (*function)(qzCallbackRecord* record));
// Queues a client message of 36 bytes of data for the handler.
void qzPostClientMessage(const void* data);

// Processes pending events once, catching the first event of window (null: any) that the X
// event mask selects. Returns the application's event record filled from it, or null when
// none came or another wait is running.
const qzCallbackRecord* qzWaitEvent(qzHandle window, long mask);

// The function qzEventLoop calls for events of X type xEventType (2, 3, 4, 5, 6, 12, 22, 33);
// null removes it.
void qzSetEventLoopHandler(int xEventType, int (*function)(qzCallbackRecord* record));
// Processes events until a handler of qzSetEventLoopHandler returns 0. Returns at once when
// no handler is set or another wait is running.
void qzEventLoop();
