#include "qzapi_wx/src/timers.h"

#include "qzapi_wx/src/app.h"

#include <wx/timer.h>

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<wxObject>>& deferred() {
    static std::vector<std::unique_ptr<wxObject>> objects;
    return objects;
}

class qzwxTimer : public wxTimer {
  public:
    qzwxTimer(qzTimerFn function, qzWord clientData)
        : function_(function), clientData_(clientData) {}
    void Notify() override {
        Stop();
        if (function_ != nullptr)
            function_(clientData_, nullptr);
        qzDeleteDeferred();
        qzDeferDelete(this); // not now: wx is still inside this timer
    }

  private:
    qzTimerFn function_;
    qzWord clientData_;
};

} // namespace

bool qzAddTimeout(int milliseconds, qzTimerFn function, qzWord clientData) {
    if (!qzToolkitActive())
        return false;
    auto* timer = new qzwxTimer(function, clientData);
    if (timer->StartOnce(milliseconds))
        return true;
    delete timer;
    return false;
}

void qzDeferDelete(wxObject* object) {
    deferred().emplace_back(object);
}

void qzDeleteDeferred() {
    // Deleting may queue more; take the list first.
    std::vector<std::unique_ptr<wxObject>> batch;
    batch.swap(deferred());
}
