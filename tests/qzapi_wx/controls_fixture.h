// A shown frame holding a form, and a log of the callbacks the controls make.
#pragma once

#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/event.h>

#include <string>
#include <vector>

// One callback as it arrived. hadRecord tells a null record from one that was passed but holds
// zeros.
struct Call {
    qzHandle widget = nullptr;
    qzWord clientData = 0;
    bool hadRecord = false;
    qzCallbackRecord record;
};

// The static inside an inline function is one log for all translation units that include this
// header. Controls::SetUp empties it, so a test sees only its own calls.
inline std::vector<Call>& calls() {
    static std::vector<Call> log;
    return log;
}

// Copies the record by value, so a test can read it after the callback has returned and the
// caller's record is gone.
inline void logCall(qzHandle w, qzWord clientData, qzCallbackRecord* record) {
    Call call{w, clientData, record != nullptr, {}};
    if (record != nullptr)
        call.record = *record;
    calls().push_back(call);
}

class Controls : public testing::Test {
  protected:
    void SetUp() override {
        calls().clear();
        frame_ = qzCreateFrame(nullptr, "controls", 480, 360);
        qzPosition fill{0, 0, 0, 0, QZ_FILL_PARENT, 100};
        form_ = qzCreateForm(frame_, "form", &fill);
        qzManage(frame_);
        qzPumpEvents();
    }
    void TearDown() override {
        // Destroy on a top-level window only schedules the deletion; pumping events afterwards
        // lets it happen before the next test starts.
        frame_->window->Destroy();
        qzPumpEvents();
    }
    static qzPosition at(int x, int y, int w, int h, std::int32_t flags = 0) {
        return qzPosition{x, y, w, h, QZ_PIXEL | flags, 0};
    }
    // Sends the command event a user's action on window gives.
    static void send(wxWindow* window, wxEventType type, int value = 0) {
        // ProcessEvent runs the handlers before it returns, so callbacks made directly by them are
        // already in the log when send is done.
        wxCommandEvent event(type, window->GetId());
        event.SetEventObject(window);
        event.SetInt(value);
        window->GetEventHandler()->ProcessEvent(event);
    }
    static qzWord get(qzHandle w, int resource) {
        qzWord v = 0;
        qzGetValue(w, resource, &v);
        return v;
    }
    qzCallbackPair logged(qzWord clientData = 0) { return qzCallbackPair{logCall, clientData}; }

    qzHandle frame_ = nullptr;
    qzHandle form_ = nullptr;
};
