// Creating the toolkit widgets of the eight widget kinds, and the handlers that forward the
// toolkit's callbacks to the records.
#pragma once

#include "builder/simple_widget.h"

// Creates the record's label and widget in parent, shown, and hidden again when the record is.
void SimpleRealizeWidget(SimpleWidget* record, qzHandle parent);
