// Named values of a form, pairing of inputs with choices, and list editing.
#pragma once

#include "builder/simple_widget.h"

#include <optional>
#include <string>

// Shows `slave` only while `item` of `master` is chosen; its text then is master's value.
void SimpleComboInputPair(SimpleWidget* master, int item, SimpleWidget* slave);
// b's value follows a's, after `separator`.
void SimpleAppendInput(SimpleWidget* a, SimpleWidget* b, const char* separator);
void SimpleSetReadAll(SimpleWidget* list);
void SimpleSetReadSelected(SimpleWidget* list);
void SimpleSetListSeparator(SimpleWidget* list, const char* separator);
SimpleWidget* SimpleExcludeValue(SimpleWidget* record);
SimpleWidget* SimpleIncludeValue(SimpleWidget* record);

// The named record's value text; nothing when the name is null or unknown.
std::optional<std::string> SimpleGetValue(const char* name);
// Characters of `text` used, or -1 when the name is unknown or the text does not fit.
int SimpleSetValue(const char* name, const char* text);
// name=value of every named record with a value, joined by `separator` (", " when null).
std::string SimpleGetValues(const char* separator);

// List editing from a text input; without a button the input's Enter triggers.
void ScrolledListAdd(SimpleWidget* list, SimpleWidget* input, SimpleWidget* button);
void ScrolledListInsertBefore(SimpleWidget* list, SimpleWidget* input, SimpleWidget* button);
void ScrolledListInsertAfter(SimpleWidget* list, SimpleWidget* input, SimpleWidget* button);
void ScrolledListDelete(SimpleWidget* list, SimpleWidget* button);
void ScrolledListEdit(SimpleWidget* list, SimpleWidget* input, SimpleWidget* button);
