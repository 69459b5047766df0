// The realization pass over the records: every record after the form, in creation order, into
// the toolkit widget of the container on top of the parent stack.
#pragma once

// Creates the toolkit widgets of every record after the form, in creation order, at the
// rectangles the layout computed.
void RealizeSimpleForm();
