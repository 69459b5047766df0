// The reference of the start-up benchmark: a minimal wxWidgets program that shows one frame.
// With VORA_EXIT_WHEN_SHOWN set it prints "shown" and ends at the first idle time after the
// frame is on the screen and painted, as the license manager does.
#include "exit_when_shown_app.h"

#include <wx/app.h>
#include <wx/frame.h>

namespace {

class ReferenceApp : public ExitWhenShownApp {
  public:
    bool OnInit() override {
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "reference", wxDefaultPosition, wxSize(500, 500));
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(ReferenceApp);
