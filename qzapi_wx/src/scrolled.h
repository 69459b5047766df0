// Scrolled panels (kind "panel"), and frames that fit a form into the screen's work area.
#pragma once

#include "qzapi_wx/src/widget.h"

#include <wx/scrolwin.h>

// A panel that scrolls its one child: a child placed with QZ_CONSTRAINT sets the virtual size,
// and its width and height resources change it (scroll rate 5 pixels).
class qzwxScrolledWindow : public wxScrolledWindow, public qzWindowWidget {
  public:
    qzwxScrolledWindow(wxWindow* parent, const std::string& name);
    ~qzwxScrolledWindow() override { qzReleaseWidget(this); }
    bool ProcessEvent(wxEvent& event) override;
};

// A scrolled panel named name in parent, placed by position.
qzHandle qzCreateScrolledWindow(qzHandle parent, const char* name, const qzPosition* position);

// Sizes frame for a form of width x height that sits in a scrolled panel filling the frame:
// the client area is the form's size where the display's work area has room for it (with the
// frame's borders and title), else the work area, where the form scrolls. That is also the
// frame's minimum client size, so the form is never cut off without scroll bars.
void qzFitFrameToForm(qzHandle frame, int width, int height);
