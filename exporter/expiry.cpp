/*
 * Splits the text at its two hyphens and lets the length of the first field choose between
 * year-first and day-first order. number and month_of_name give nothing for a bad field, and
 * day_start passes that on, so one check there covers both forms.
 */
#include "exporter/expiry.h"

#include <array>
#include <cctype>
#include <charconv>
#include <chrono>

namespace {

// The whole field must be digits: from_chars would take a minus, but the split at hyphens leaves
// none in a field.
std::optional<int> number(std::string_view s, size_t min_digits, size_t max_digits) {
    if (s.size() < min_digits || s.size() > max_digits)
        return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<int> month_of_name(std::string_view s) {
    static constexpr std::array<std::string_view, 12> kNames = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3)
        return std::nullopt;
    std::string lower;
    for (char c : s)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == lower)
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

std::optional<int64_t> day_start(std::optional<int> y, std::optional<int> m, std::optional<int> d) {
    if (!y || !m || !d)
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year(*y),
                                     std::chrono::month(static_cast<unsigned>(*m)),
                                     std::chrono::day(static_cast<unsigned>(*d))};
    // Rejects days such as 2026-02-30, which sys_days would otherwise carry over into March.
    if (*m < 1 || *d < 1 || !date.ok())
        return std::nullopt;
    // For 2026-12-31 this is 20818 days, giving 1798675200 seconds.
    auto days = std::chrono::sys_days(date).time_since_epoch().count();
    return static_cast<int64_t>(days) * 86400;
}

} // namespace

std::optional<int64_t> expiry_timestamp(std::string_view text) {
    size_t a = text.find('-');
    // Without a first hyphen the second search is skipped, since npos + 1 would wrap to 0.
    size_t b = a == std::string_view::npos ? a : text.find('-', a + 1);
    if (b == std::string_view::npos || text.find('-', b + 1) != std::string_view::npos)
        return std::nullopt;
    std::string_view first = text.substr(0, a), middle = text.substr(a + 1, b - a - 1),
                     last = text.substr(b + 1);
    if (first.size() == 4)
        return day_start(number(first, 4, 4), number(middle, 2, 2), number(last, 2, 2));
    return day_start(number(last, 4, 4), month_of_name(middle), number(first, 1, 2));
}
