// The creating half of realization. It needs the toolkit's forms, frames, notebooks, labels,
// buttons, text fields, menus and lists, and lands together with them; until then the records
// keep their layout and operations work on the records' own values.
#include "builder/realize.h"

void RealizeSimpleForm() {}
