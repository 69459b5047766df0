// One-shot timers, and the objects they leave for deletion at the next idle time.
#pragma once

#include "qzapi_wx/src/types.h"

#include <wx/object.h>

// Called as function (clientData, null).
using qzTimerFn = void (*)(qzWord clientData, qzCallbackRecord* record);

// Starts a one-shot timer of milliseconds; true when it started. It cannot be cancelled and
// deletes itself after firing.
bool qzAddTimeout(int milliseconds, qzTimerFn function, qzWord clientData);

// Queues object for deletion at the next idle event or timer expiry.
void qzDeferDelete(wxObject* object);
// Deletes everything queued so far.
void qzDeleteDeferred();
