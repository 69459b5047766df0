// A widget's raw input handlers, and how its callbacks are called.
#include "qzapi_wx/src/events.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/widget.h"

// When callbackOwner is set, callbacks see that handle instead of w, so a widget can report under
// another one's identity.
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
    // Each slot holds one pair, so a later call replaces the earlier one. A mask of 0x5 fills the
    // key-press (0x1) and button-press (0x4) slots.
    const qzCallbackPair pair{function, clientData};
    if (mask & qzKeyPressMask)
        widget->keyPressHandler = pair;
    if (mask & qzKeyReleaseMask)
        widget->keyReleaseHandler = pair;
    if (mask & qzButtonPressMask)
        widget->buttonPressHandler = pair;
    if (mask & qzButtonReleaseMask)
        widget->buttonReleaseHandler = pair;
    // Both motion bits share one slot, so removing either empties it for both.
    if (mask & (qzPointerMotionMask | qzButtonMotionMask))
        widget->motionHandler = pair;
    if (mask & qzExposureMask)
        widget->exposeHandler = pair;
    if (mask & qzStructureNotifyMask)
        widget->geometryHandler = pair;
}

void qzRemoveEventHandler(qzHandle w, long mask) {
    // Storing a null function is enough, because qzCallWidgetCallback skips such pairs.
    qzAddEventHandler(w, mask, nullptr, 0);
}
