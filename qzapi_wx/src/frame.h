// Top-level frames (kind "frame"): menu commands, the vetoable close, floating frames that
// follow the frame, and the optional status line.
#pragma once

#include "qzapi_wx/src/widget.h"

#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

class qzFloatingFrame;

// One floating frame told about the owner's size, move or maximize events.
struct qzEventNotifier {
    qzFloatingFrame* frame = nullptr;
    wxEventType type = wxEVT_NULL;
    void (*function)(qzFloatingFrame* frame) = nullptr;
};
using qzEventNotifierList = std::vector<qzEventNotifier>;

class qzwxFrame : public wxFrame, public qzWindowWidget {
  public:
    qzwxFrame(wxWindow* parent, const std::string& title, const wxPoint& pos, const wxSize& size,
              long style, const char* windowName);
    ~qzwxFrame() override;
    // QZR_TITLE sets the window title; the rest go to qzWindowWidget.
    void SetXResVal(int resource, qzWord value) override;
    bool ProcessEvent(wxEvent& event) override;

    qzEventNotifierList floatingFrames;
    wxStatusBar* statusLine = nullptr;
    int indicators = 0; // bit 0 clock, bit 1 power
    std::unique_ptr<wxTimer> clockTimer;
};

// A hidden frame of width x height under parent (may be null), titled title, with a form
// sizer of fraction base 100. qzManage shows it. Its destroy callback (QZR_DESTROY_CALLBACK)
// gets (6667, 1) when the user closes it; setting word 1 to 0 keeps the frame open.
qzHandle qzCreateFrame(qzHandle parent, const char* title, int width, int height);

// A frame at (50, 50) with a status line (help texts, and the clock and power indicators of
// /VerURA/SysMisc); icon may be null.
qzHandle qzCreateStatusFrame(qzHandle parent, const char* title, int width, int height,
                             const wxIcon* icon);

// A frame at the record's position and size holding a form name + "_form" that fills it,
// which is returned. Options in flags: 0x10 minimize box, 0x20 maximize box, 0x8 neither
// and no resize border, 0x4 leaves the frame hidden.
qzHandle qzCreateMainWindow(qzHandle parent, const char* title, const qzPosition* position,
                            const char* name);
