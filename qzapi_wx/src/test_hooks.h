// The program's hooks for what drives or times it from outside: the end-to-end tests and the
// start-up benchmark. Each is turned on by its setting alone; with the settings unset neither
// does anything beyond reading its setting once at start-up and, for the shown watch, one test
// of a flag per event.
//
// VORA_WIDGET_MAP=FILE: a description of the program's windows is kept in FILE for end-to-end
// tests that drive the program with real input events: every window with its qz name, class,
// place on the screen, whether it shows, and what it holds (texts, items, selections, pages).
//
// VORA_EXIT_WHEN_SHOWN: the program prints "shown" and ends at the first idle time after its
// top window is on the screen and has been painted. The license manager and the benchmark's
// one-frame reference both watch their events with it, so both stop at the same moment of
// their start-up; it is inline so the reference links nothing of the toolkit.
#pragma once

#include <wx/app.h>
#include <wx/event.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Starts rewriting the file named by VORA_WIDGET_MAP about five times a second.
void qzStartWidgetMapFromEnvironment();

// Before the toolkit goes: the timer must not outlive wxWidgets.
void qzStopWidgetMap();

// The description the widget map holds, as one JSON text.
std::string qzDescribeWindows();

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
