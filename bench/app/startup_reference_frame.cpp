// The reference of the start-up benchmark: a minimal wxWidgets program that shows one frame.
// With VORA_EXIT_WHEN_SHOWN set it prints "shown" and ends at the first idle time after the
// frame is on the screen and painted, as the license manager does.
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>

namespace {

class ReferenceApp : public wxApp {
  public:
    bool OnInit() override {
        exitWhenShown = std::getenv("VORA_EXIT_WHEN_SHOWN") != nullptr;
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "reference", wxDefaultPosition, wxSize(500, 500));
        frame->Show();
        return true;
    }
    int FilterEvent(wxEvent& event) override {
        if (exitWhenShown)
            checkShown(event);
        return wxApp::FilterEvent(event);
    }

  private:
    void checkShown(const wxEvent& event) {
        painted = painted || event.GetEventType() == wxEVT_PAINT;
        wxWindow* top = GetTopWindow();
        if (event.GetEventType() == wxEVT_IDLE && painted && top != nullptr &&
            top->IsShownOnScreen()) {
            std::puts("shown");
            std::fflush(stdout);
            std::_Exit(0);
        }
    }
    bool exitWhenShown = false, painted = false;
};

} // namespace

wxIMPLEMENT_APP(ReferenceApp);
