// For the start-up benchmark: with VORA_EXIT_WHEN_SHOWN set, a program prints "shown" and ends
// at the first idle time after its top window is on the screen and has been painted. The
// license manager and the benchmark's one-frame reference both watch their events with it, so
// both stop at the same moment of their start-up.
#pragma once

#include <wx/app.h>
#include <wx/event.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>

struct qzShownWatch {
    bool active = false, painted = false;
};

inline qzShownWatch qzShownWatchFromEnvironment() {
    return {std::getenv("VORA_EXIT_WHEN_SHOWN") != nullptr, false};
}

// Called from the application's FilterEvent with every event.
inline void qzExitOnceShown(qzShownWatch& watch, const wxEvent& event, const wxApp& app) {
    if (!watch.active)
        return;
    watch.painted = watch.painted || event.GetEventType() == wxEVT_PAINT;
    const wxWindow* top = app.GetTopWindow();
    if (event.GetEventType() == wxEVT_IDLE && watch.painted && top != nullptr &&
        top->IsShownOnScreen()) {
        std::puts("shown");
        std::fflush(stdout);
        std::_Exit(0);
    }
}
