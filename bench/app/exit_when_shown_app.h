// The application object of the start-up benchmark's reference programs: with
// VORA_EXIT_WHEN_SHOWN set it prints "shown" and ends at the first idle time after its window is
// on the screen and painted, as the license manager does.
#pragma once

#include "qzapi_wx/src/test_hooks.h"

#include <wx/app.h>

class ExitWhenShownApp : public wxApp {
  public:
    int FilterEvent(wxEvent& event) override {
        qzExitOnceShown(shownWatch, event, *this);
        return wxApp::FilterEvent(event);
    }

  private:
    qzShownWatch shownWatch = qzShownWatchFromEnvironment();
};
