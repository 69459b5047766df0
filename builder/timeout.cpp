#include "builder/timeout.h"

#include "qzapi_wx/src/timers.h"

#include <memory>

namespace {

struct TimerCall {
    void (*function)(void* data);
    void* data;
};

void fire(qzWord clientData, qzCallbackRecord*) {
    const std::unique_ptr<TimerCall> call(reinterpret_cast<TimerCall*>(clientData));
    call->function(call->data);
}

// A timer cancelled before it fired (the program ended first).
void release(qzWord clientData) {
    delete reinterpret_cast<TimerCall*>(clientData);
}

} // namespace

void SimpleTimeout(int milliseconds, void (*function)(void* data), void* data) {
    if (function == nullptr)
        return;
    auto call = std::make_unique<TimerCall>(TimerCall{function, data});
    // The pending timer owns the call until it fires or is cancelled; a timer that never
    // started owns nothing.
    if (qzAddTimeout(milliseconds, fire, reinterpret_cast<qzWord>(call.get()), release))
        call.release();
}
