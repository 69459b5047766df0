// The pages' text lists, filled from lines.
#pragma once

#include "builder/simple_widget.h"

#include <string>
#include <vector>

// Appends the items at the end of the list, read as item strings: "[key]label" shows the label
// and keeps the key as the item's value (the server pages' vendor and back items).
void AppendItems(SimpleWidget* list, const std::vector<std::string>& items);
void ClearItems(SimpleWidget* list);

// The first item the list shows (from 1; 0 when none), and scrolling so that item n (kept
// within the items) is the first shown: for refilling a list where the user was.
int TopItem(SimpleWidget* list);
void ScrollToItem(SimpleWidget* list, int n);

// Replaces the list's items by the lines, shown exactly as they are: a line that starts with a
// bracket is not taken for an item value.
void ShowListLines(SimpleWidget* list, const std::vector<std::string>& lines);
