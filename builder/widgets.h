// The creators of the eight widget kinds. Each computes the record's size from the metrics and
// enters it into the innermost container; none creates a toolkit widget.
#pragma once

#include "builder/simple_widget.h"

// The V forms take items as further arguments up to a null, at most 127 of them.
constexpr int SimpleMaxVarItems = 127;

SimpleWidget* SimpleLabel(const char* name, const char* text);
SimpleWidget* SimpleButton(const char* name, const char* label, const char* text);
SimpleWidget* SimpleTextInput(const char* name, const char* label, int columns);
SimpleWidget* SimpleRadioBox(const char* name, const char* label, int perRow,
                             const char* const* items, int count);
SimpleWidget* SimpleRadioBoxV(const char* name, const char* label, int perRow, const char* item,
                              ...);
SimpleWidget* SimpleOptionMenu(const char* name, const char* label, const char* const* items,
                               int count);
SimpleWidget* SimpleOptionMenuV(const char* name, const char* label, const char* item, ...);
SimpleWidget* SimpleToggle(const char* name, const char* label, const char* text);
SimpleWidget* SimpleScrolledList(const char* name, const char* label, int columns, int rows,
                                 const char* const* items, int count);
SimpleWidget* SimpleScrolledListV(const char* name, const char* label, int columns, int rows,
                                  const char* item, ...);
SimpleWidget* SimpleScrolledMultiList(const char* name, const char* label, int columns, int rows,
                                      const char* const* items, int count);
SimpleWidget* SimpleScrolledMultiListV(const char* name, const char* label, int columns, int rows,
                                       const char* item, ...);
