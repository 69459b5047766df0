// A description of the program's windows, kept in a file for end-to-end tests that drive the
// program from outside with real input events: every window with its qz name, class, place on
// the screen, whether it shows, and what it holds (texts, items, selections, pages).
#pragma once

#include <string>

// Starts rewriting the file named by VORA_WIDGET_MAP about five times a second; nothing
// happens when the variable is not set.
void qzStartWidgetMapFromEnvironment();

// Before the toolkit goes: the timer must not outlive wxWidgets.
void qzStopWidgetMap();

// The description as one JSON text.
std::string qzDescribeWindows();
