// The vendor summary, a product's details and back, and the server lines of the information
// that lead to another server.
#pragma once

#include "builder/simple_widget.h"

void ShowVendorSummary();
// A line chosen in a page's display list: on the vendor page a product line shows its details
// and the way-back line the summary again; a server line of the information asks that server.
void OnDisplayListSelect(SimpleWidget* list, const int* deselected, const int* selected);
