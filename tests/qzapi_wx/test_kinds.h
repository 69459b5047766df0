// Widget kinds of the tests' own, built the way every toolkit kind is, and a callback log.
#pragma once

#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/widget.h"

#include <wx/panel.h>

#include <vector>

class TestPanel : public wxPanel, public qzCBWidget {
  public:
    TestPanel(wxWindow* parent, const std::string& name)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
          qzCBWidget(name) {}
    ~TestPanel() override { qzReleaseWidget(this); }
    bool ProcessEvent(wxEvent& e) override {
        return qzRouteEvent(*this, e, [this](wxEvent& ev) { return wxPanel::ProcessEvent(ev); });
    }
};

inline TestPanel* createTestPanel(qzHandle parent, const qzPosition& position) {
    auto* panel = new TestPanel(parent->window, "test");
    qzBindWidget(panel, panel);
    qzApplyPosition(panel, position);
    return panel;
}

// Every call with its handle and a copy of its record.
struct CallRecorder {
    struct Call {
        qzHandle widget = nullptr;
        bool hadRecord = false;
        qzCallbackRecord record;
    };
    std::vector<Call> calls;
    // Word 1 or 2 of the record is set to this after a call when >= 0 (vetoes).
    int setWord = -1;
    qzWord setValue = 0;

    static void callback(qzHandle w, qzWord data, qzCallbackRecord* record) {
        auto* self = reinterpret_cast<CallRecorder*>(data);
        Call call{w, record != nullptr, record != nullptr ? *record : qzCallbackRecord{}};
        self->calls.push_back(call);
        if (record != nullptr && self->setWord >= 0)
            record->word[self->setWord] = self->setValue;
    }
    qzCallbackPair pair() { return {callback, reinterpret_cast<qzWord>(this)}; }
};
