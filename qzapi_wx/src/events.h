// Raw input handlers of widgets, set by X event masks.
#pragma once

#include "qzapi_wx/src/types.h"

// X event masks understood by qzAddEventHandler.
enum : long {
    qzKeyPressMask = 0x1,
    qzKeyReleaseMask = 0x2,
    qzButtonPressMask = 0x4,
    qzButtonReleaseMask = 0x8,
    qzPointerMotionMask = 0x40,
    qzButtonMotionMask = 0x2000,
    qzExposureMask = 0x8000,
    qzStructureNotifyMask = 0x20000,
};

// Stores (function, clientData) as the widget's handler for every bit of mask. Handlers are
// called with the widget itself and a record of the X event (records.h).
void qzAddEventHandler(qzHandle w, long mask, qzCallbackFn function, qzWord clientData);
// Empties the handlers of the bits of mask.
void qzRemoveEventHandler(qzHandle w, long mask);
