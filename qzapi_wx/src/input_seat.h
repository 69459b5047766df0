// Whether anyone can answer a modal dialog on this display.
#pragma once

// False on a display without an input seat (a Wayland compositor with none, as a headless one
// runs): nobody can answer a modal dialog there, and wxGTK's modal loop ends the program as it
// releases a pointer that does not exist. Callers then report what they would have asked on
// standard error and take the dialog's neutral answer.
bool qzCanRunModal();

// A modal box's title and text on standard error, for a display where it cannot be shown.
void qzReportUnshownBox(const char* title, const char* text);
