// A shown frame with a form panel that each test describes a form into and realizes.
#pragma once

#include "builder/form_builder.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/sizer.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/event.h>
#include <wx/gdicmn.h>

class RealizedForm : public testing::Test {
  protected:
    void SetUp() override {
        SimpleSetMeasuring(SimpleToolkitMeasuring());
        frame_ = qzCreateFrame(nullptr, "realize", 600, 500);
        qzPosition fill{0, 0, 0, 0, QZ_PIXEL, 100};
        form_ = qzCreateForm(frame_, "form", &fill);
        BeginSimpleWidgets(form_);
    }
    void TearDown() override {
        BeginSimpleWidgets(nullptr); // drop the records before their widgets go
        FreeSimpleWidgets();
        frame_->window->Destroy();
        qzPumpEvents();
    }
    // Closes the form, realizes it and shows the frame.
    void realize() {
        FitSimpleWidgets();
        EndSimpleWidgets();
        qzManage(frame_);
        qzPumpEvents();
    }
    static wxRect rectOf(qzHandle h) {
        int x = 0, y = 0, w = 0, h2 = 0;
        qzGetGeometry(h, &x, &y, &w, &h2);
        return {x, y, w, h2};
    }
    // The pixel rectangle the builder handed the toolkit for h; the toolkit may still adjust
    // a control inside it (check boxes, text fields).
    static wxRect placedRect(qzHandle h) {
        auto* sizer = dynamic_cast<qzwxSizer*>(h->window->GetParent()->GetSizer());
        if (sizer != nullptr)
            for (const qzwxPositionInfo& info : sizer->placements)
                if (info.window == h->window && info.mode == 2)
                    return {info.x, info.y, info.width, info.height};
        return {};
    }
    // The command event a user's action on window gives.
    static void send(wxWindow* window, wxEventType type, int value = 0) {
        wxCommandEvent event(type, window->GetId());
        event.SetEventObject(window);
        event.SetInt(value);
        window->GetEventHandler()->ProcessEvent(event);
    }
    static const qzMetricsRecord& m() { return SimpleMetrics(); }

    qzHandle frame_ = nullptr, form_ = nullptr;
};
