// The operations creators put into widget records. Before realization they work on the
// record's own values, which realization hands to the toolkit.
#pragma once

#include "builder/simple_widget.h"

#include <optional>
#include <string>

// Text input: the text is kept until the field exists.
void SimpleTextSetText(SimpleWidget* w, const char* text);
std::optional<std::string> SimpleTextGetText(SimpleWidget* w);

// Radio box and option menu: n is 1-based and clamped to the items; no OnChange.
void SimpleChoiceSetSelection(SimpleWidget* w, int n);
int SimpleChoiceGetSelection(SimpleWidget* w);

// Toggle.
void SimpleToggleSetState(SimpleWidget* w, int v);
int SimpleToggleGetState(SimpleWidget* w);

// Lists: fills in SelectItem, IsSelected, NextSelected, InsertItem, DeleteItems, ReplaceItem,
// ClearItems. Item numbers are 1-based.
void SimpleSetListOperations(SimpleWidget* w);
