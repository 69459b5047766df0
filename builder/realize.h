// Realization: the pass that creates every toolkit widget once the form is described.
#pragma once

// Realizes the form when every container but the form is closed; otherwise reports the
// innermost open container and creates nothing.
void EndSimpleWidgets();

// Creates the toolkit widgets of every record after the form, in creation order, at the
// rectangles the layout computed.
void RealizeSimpleForm();
