// The pages' text lists, rebuilt whole from lines.
#pragma once

#include "builder/simple_widget.h"

#include <string>
#include <vector>

// Replaces the list's items by the lines, shown exactly as they are: a line that starts with a
// bracket is not taken for an item value.
void ShowListLines(SimpleWidget* list, const std::vector<std::string>& lines);
void ClearListLines(SimpleWidget* list);
