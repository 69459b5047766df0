// The desktop's keyboard conventions for the toolkit's windows: Ctrl+Q and Ctrl+W close a
// frame as its close box does, and a window opens with the keyboard focus, shown, on its first
// control.
#pragma once

#include "qzapi_wx/src/types.h"

class wxKeyEvent;
class wxWindow;

// Ctrl+Q or Ctrl+W, without other modifiers.
bool qzIsCloseKey(const wxKeyEvent& key);

// Puts the focus on the first control of top (in a notebook: of its current page) and has the
// window show where the focus is, as it does after the first Tab.
void qzFocusFirstControl(qzHandle top);
