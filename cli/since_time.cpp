/*
 * Turns the text of a time into a clock value and prints clock values back as text. parse_since
 * tries the fixed words first, then a leading "-" as a span to subtract from the caller's now, and
 * takes the rest as a calendar date. Dates and midnights go through mktime, so they depend on the
 * process's time zone. Text that fits no form gives nullopt.
 */
#include "cli/since_time.h"

#include <array>
#include <cctype>
#include <charconv>
#include <ctime>
#include <string>

namespace {

using Clock = std::chrono::system_clock;
using std::chrono::seconds;

struct Unit {
    const char* name;
    // Not 0 for any unit, since relative takes a factor of 0 to mean that no name matched.
    long long seconds;
};

// systemd's time span units, from the second up.
const std::array<Unit, 18> kUnits = {{{"s", 1},
                                      {"sec", 1},
                                      {"second", 1},
                                      {"seconds", 1},
                                      {"m", 60},
                                      {"min", 60},
                                      {"minute", 60},
                                      {"minutes", 60},
                                      {"h", 3600},
                                      {"hr", 3600},
                                      {"hour", 3600},
                                      {"hours", 3600},
                                      {"d", 86400},
                                      {"day", 86400},
                                      {"days", 86400},
                                      {"w", 604800},
                                      {"week", 604800},
                                      {"weeks", 604800}}};

// The two platforms' functions take their arguments in opposite order; both fill the caller's
// struct, not a shared static one.
std::tm local_tm(time_t t) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

// A span back from now: "-" then one or more NUMBER UNIT, blanks between allowed.
std::optional<Clock::time_point> relative(std::string_view text, Clock::time_point now) {
    // The pairs add up: "-1h 30min" gives 3600 + 1800 = 5400 seconds before now.
    long long total = 0;
    size_t i = 1;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        long long n = 0;
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), n);
        // from_chars accepts a minus sign itself, so "--5min" parses as -5 and is refused here.
        // Trailing blanks end here too, as no number follows them.
        if (ec != std::errc() || n < 0 || n > 100000000)
            return std::nullopt;
        i = static_cast<size_t>(end - text.data());
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t unit_end = i;
        while (unit_end < text.size() && std::isalpha(static_cast<unsigned char>(text[unit_end])))
            ++unit_end;
        const std::string_view name = text.substr(i, unit_end - i);
        long long factor = 0;
        for (const Unit& u : kUnits)
            if (name == u.name)
                factor = u.seconds;
        // A number without a unit, as in "-5", leaves an empty name and is refused. Names match in
        // lower case only.
        if (factor == 0)
            return std::nullopt;
        total += n * factor;
        i = unit_end;
    }
    // Still 1 only when the text was a lone "-".
    if (i == 1)
        return std::nullopt;
    return now - seconds(total);
}

// Reads count decimal digits from position at. It only ever clears *ok, so one flag can gather the
// result of several calls, and a position past the end counts as a bad digit.
int digits(std::string_view text, size_t at, size_t count, bool* ok) {
    int n = 0;
    for (size_t k = at; k < at + count; ++k) {
        if (k >= text.size() || !std::isdigit(static_cast<unsigned char>(text[k])))
            *ok = false;
        else
            n = n * 10 + (text[k] - '0');
    }
    return n;
}

// "YYYY-MM-DD", then optionally " HH:MM" and ":SS", in local time.
std::optional<Clock::time_point> absolute(std::string_view text) {
    // The lengths of the three accepted forms; checking them first keeps the fixed indexes below
    // within the text.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19)
        return std::nullopt;
    bool ok = text[4] == '-' && text[7] == '-';
    std::tm tm{};
    tm.tm_year = digits(text, 0, 4, &ok) - 1900;
    tm.tm_mon = digits(text, 5, 2, &ok) - 1;
    tm.tm_mday = digits(text, 8, 2, &ok);
    if (text.size() >= 16) {
        ok = ok && text[10] == ' ' && text[13] == ':';
        tm.tm_hour = digits(text, 11, 2, &ok);
        tm.tm_min = digits(text, 14, 2, &ok);
    }
    if (text.size() == 19) {
        ok = ok && text[16] == ':';
        tm.tm_sec = digits(text, 17, 2, &ok);
    }
    // Month "00" gives tm_mon -1 and passes here, but mktime turns it into December of the year
    // before, which the comparison below refuses.
    if (!ok || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
        tm.tm_min > 59 || tm.tm_sec > 60)
        return std::nullopt;
    // Negative lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    const std::tm asked = tm;
    const time_t t = std::mktime(&tm);
    // mktime moves a day that the month has not (February 30) into the next month.
    if (t == static_cast<time_t>(-1) || tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon)
        return std::nullopt;
    return Clock::from_time_t(t);
}

// Steps back by calendar day rather than by 86400 seconds, so days of 23 or 25 hours come out
// right. On the 1st, one day back gives tm_mday 0, which mktime turns into the last day of the
// previous month.
Clock::time_point midnight(Clock::time_point now, int days_back) {
    std::tm tm = local_tm(Clock::to_time_t(now));
    tm.tm_mday -= days_back;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

} // namespace

std::optional<Clock::time_point> parse_since(std::string_view text, Clock::time_point now) {
    if (text == "now")
        return now;
    if (text == "today")
        return midnight(now, 0);
    if (text == "yesterday")
        return midnight(now, 1);
    if (text.starts_with("-"))
        return relative(text, now);
    return absolute(text);
}

std::string time_text(std::chrono::system_clock::time_point t, bool utc) {
    const time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
#ifdef _WIN32
    utc ? gmtime_s(&tm, &seconds) : localtime_s(&tm, &seconds);
#else
    utc ? gmtime_r(&seconds, &tm) : localtime_r(&seconds, &tm);
#endif
    char text[32];
    // The local form has 19 characters and can be read back by absolute; the UTC form has 20 and
    // cannot.
    std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}
