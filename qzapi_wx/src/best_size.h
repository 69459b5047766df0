// The size a control asks for, as the toolkit lays out with it.
#pragma once

#include <wx/window.h>

// The control's explicit minimum where one is set, else the size it asks for. On GTK the
// height is what the native widget itself asks for, with its own border and padding: wx's
// estimate of a text field's height shrinks as the text grows.
wxSize qzBestSize(const wxWindow* window);
