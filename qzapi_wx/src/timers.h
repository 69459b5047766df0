// One-shot timers, and the objects they leave for deletion at the next idle time.
#pragma once

#include "qzapi_wx/src/types.h"

#include <wx/object.h>

// Called as function (clientData, null).
using qzTimerFn = void (*)(qzWord clientData, qzCallbackRecord* record);

// Called with the client data of a timer that is cancelled before it fired.
using qzTimerRelease = void (*)(qzWord clientData);

// Starts a one-shot timer of milliseconds; true when it started (else the caller keeps its
// data). It deletes itself after firing; one that is cancelled first (qzCancelTimeouts) calls
// release, when given, so that its client data does not leak.
bool qzAddTimeout(int milliseconds, qzTimerFn function, qzWord clientData,
                  qzTimerRelease release = nullptr);

// Drops every timer that has not fired yet; OnExit does it before wx goes.
void qzCancelTimeouts();

// Queues object for deletion at the next idle event or timer expiry.
void qzDeferDelete(wxObject* object);
// Deletes everything queued so far.
void qzDeleteDeferred();
