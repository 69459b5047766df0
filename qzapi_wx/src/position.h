// Applying a position record to a newly created window (every creation function does it).
#pragma once

#include "qzapi_wx/src/types.h"

class wxWindow;

// Flags of qzPosition beyond the placement modes.
enum : std::int32_t {
    QZ_FRAMED = 0x1,      // form: a frame line around it
    QZ_TITLED = 0x2,      // form with QZ_FRAMED: its name as title; label: centred text
    QZ_FLOATING = 0x4,    // form: a floating frame over the parent; label: right-aligned
    QZ_FILL_PARENT = 0x8, // form: the whole parent
    QZ_SUNKEN = 0x20,
    QZ_RAISED = 0x40,
    QZ_HORIZONTAL = 0x4000, // separators and radio boxes
};

// 0 fraction, 1 QZ_CONSTRAINT, 2 QZ_PIXEL; both pixel flags are a fatal run-time error.
int qzPlacementMode(std::int32_t flags);

// Places window in its parent by position: a form sizer of the parent keeps a copy of the
// record and lays out at once; a scrolled parent needs QZ_CONSTRAINT (else fatal) and takes
// the record as the window's rectangle and its own virtual size; otherwise nothing happens.
void qzApplyPosition(wxWindow* window, const qzPosition& position);
