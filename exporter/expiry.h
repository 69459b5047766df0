// The expiry of a product as the vendor list's EXPIRE= item writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Seconds since 1970 of 00:00 UTC on the day the text names, for "31-dec-2026" (day, month
// name in any case, four-digit year) and "2026-12-31"; nothing for any other text
// ("permanent", "0", ...) and for days that do not exist.
std::optional<int64_t> expiry_timestamp(std::string_view text);
