#include "qzapi_wx/src/timers.h"

#include "qzapi_wx/src/app.h"

#include <wx/timer.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<wxObject>>& deferred() {
    static std::vector<std::unique_ptr<wxObject>> objects;
    return objects;
}

class qzwxTimer;

// Timers that have not fired yet; the toolkit owns them until they fire or are cancelled.
std::vector<std::unique_ptr<qzwxTimer>>& pending() {
    static std::vector<std::unique_ptr<qzwxTimer>> timers;
    return timers;
}

class qzwxTimer : public wxTimer {
  public:
    qzwxTimer(qzTimerFn function, qzWord clientData, qzTimerRelease release)
        : function_(function), clientData_(clientData), release_(release) {}
    // A started timer that never fired gives its client data back to its owner.
    ~qzwxTimer() override {
        if (started_ && !fired_ && release_ != nullptr)
            release_(clientData_);
    }
    bool Begin(int milliseconds) {
        started_ = StartOnce(milliseconds);
        return started_;
    }
    void Notify() override {
        Stop();
        fired_ = true;
        std::unique_ptr<qzwxTimer> self = takePending();
        if (function_ != nullptr)
            function_(clientData_, nullptr);
        qzDeleteDeferred();
        qzDeferDelete(self.release()); // not now: wx is still inside this timer
    }

  private:
    std::unique_ptr<qzwxTimer> takePending() {
        auto& timers = pending();
        const auto it = std::find_if(timers.begin(), timers.end(),
                                     [this](const auto& t) { return t.get() == this; });
        if (it == timers.end())
            return nullptr;
        std::unique_ptr<qzwxTimer> self = std::move(*it);
        timers.erase(it);
        return self;
    }

    qzTimerFn function_;
    qzWord clientData_;
    qzTimerRelease release_;
    bool started_ = false, fired_ = false;
};

} // namespace

bool qzAddTimeout(int milliseconds, qzTimerFn function, qzWord clientData, qzTimerRelease release) {
    if (!qzToolkitActive())
        return false;
    auto timer = std::make_unique<qzwxTimer>(function, clientData, release);
    if (!timer->Begin(milliseconds))
        return false; // the caller still owns its data
    pending().push_back(std::move(timer));
    return true;
}

void qzCancelTimeouts() {
    std::vector<std::unique_ptr<qzwxTimer>> timers;
    timers.swap(pending());
}

void qzDeferDelete(wxObject* object) {
    deferred().emplace_back(object);
}

void qzDeleteDeferred() {
    // Deleting may queue more; take the list first.
    std::vector<std::unique_ptr<wxObject>> batch;
    batch.swap(deferred());
}
