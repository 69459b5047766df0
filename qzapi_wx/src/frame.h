// Top-level frames (kind "frame").
#pragma once

#include "qzapi_wx/src/widget.h"

#include <wx/frame.h>

class qzwxFrame : public wxFrame, public qzWindowWidget {
  public:
    qzwxFrame(wxWindow* parent, const std::string& title, int width, int height);
    ~qzwxFrame() override { qzReleaseWidget(this); }
    // QZR_TITLE sets the window title; the rest go to qzWindowWidget.
    void SetXResVal(int resource, qzWord value) override;
};

// A hidden frame of width x height under parent (may be null), titled title, with a form
// sizer of fraction base 100. qzManage shows it.
qzHandle qzCreateFrame(qzHandle parent, const char* title, int width, int height);
