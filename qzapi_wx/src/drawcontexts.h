// The shared drawing-context table: drawing interfaces find a widget's drawing context here
// while its expose handler runs.
#pragma once

#include "qzapi_wx/src/types.h"

#include <wx/dc.h>

constexpr int qzDrawContextTableSize = 50;

// Enters dc for widget (a second registration of the same pair counts up). owned: the table
// deletes dc when its last use is released. False when the table is full: nothing is entered.
bool qzRegisterDrawContext(qzHandle widget, wxDC* dc, bool owned);

// The drawing context registered for widget, or null.
wxDC* qzFindDrawContext(qzHandle widget);

// Counts one use of widget's context down; the entry goes at zero.
void qzReleaseDrawContext(qzHandle widget);

// Entries in use (for checks).
int qzDrawContextCount();
