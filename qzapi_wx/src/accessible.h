// What screen readers learn of the toolkit's widgets: the accessible name, the label that
// names a widget and the text that describes it, and the roles and focus reports the native
// widgets lack. On GTK these are the widgets' ATK objects, which AT-SPI serves; other ports keep
// their native accessibility and these calls do nothing there.
#pragma once

#include "qzapi_wx/src/types.h"

class wxWindow;

// The name a screen reader speaks for w.
void qzSetAccessibleName(qzHandle w, const char* name);

// label (a label widget) names w: w is labelled by it, it labels w alone, and w's name is the
// label's text without the blanks around it.
void qzSetAccessibleLabel(qzHandle w, qzHandle label);

// label describes w: w is described by it, it labels nothing, and w's description is the
// label's text without the blanks around it.
void qzSetAccessibleDescription(qzHandle w, qzHandle label);

// label names and describes nothing (GTK relates a label to the next widget by itself).
void qzClearAccessibleLabel(qzHandle label);

// A push button's role, for a native toggle button that springs back after every press.
void qzMarkPushButton(wxWindow* button);

// Once per process, before the first window: option menus report the focus that the native
// menu's inner button takes, and message boxes are spoken with their titles (which GTK replaces
// by their kind, "Information").
void qzInitAccessibility();
