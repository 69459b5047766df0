// The value text of one record, shared by reading by name and listing.
#pragma once

#include "builder/simple_widget.h"

#include <optional>
#include <string>

// Longest value text and listing; longer ones are cut, never overflowed.
constexpr std::size_t SimpleMaxValueText = 1023;
constexpr std::size_t SimpleMaxValueListing = 8191;

// None for kinds without a value and for subordinate records not being read by their owner.
std::optional<std::string> SimpleValueText(SimpleWidget* record);

// The item's value, or its label when it has none.
const std::string& SimpleItemValue(const SimpleItem& item);
