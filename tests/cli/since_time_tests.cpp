// audit's --since TIME: the forms journalctl takes, and the malformed ones refused.
#include "cli/since_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using Clock = std::chrono::system_clock;
using namespace std::chrono_literals;

// Builds a time in the machine's own time zone, so the expected values hold in whichever zone the
// tests run.
Clock::time_point local(int year, int month, int day, int hour = 0, int min = 0, int sec = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    // -1 lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

TEST(SinceTime, AcceptedForms) {
    // A fixed time makes the relative forms repeatable. "today" and "yesterday" go to local
    // midnight, while "-2d" keeps the time of day and takes off exactly 48 hours. In "-1h 30min"
    // the one sign covers both parts, 90 minutes in all.
    const Clock::time_point now = local(2024, 5, 10, 15, 30, 20);
    const struct {
        const char* text;
        Clock::time_point want;
    } cases[] = {
        {"2024-05-01 12:34:56", local(2024, 5, 1, 12, 34, 56)},
        {"2024-05-01 12:34", local(2024, 5, 1, 12, 34)},
        {"2024-05-01", local(2024, 5, 1)},
        {"2024-02-29", local(2024, 2, 29)},
        {"now", now},
        {"today", local(2024, 5, 10)},
        {"yesterday", local(2024, 5, 9)},
        {"-1h", now - 1h},
        {"-30min", now - 30min},
        {"-90s", now - 90s},
        {"-2d", now - 48h},
        {"-1h 30min", now - 90min},
        {"-2 days", now - 48h},
        {"-1w", now - 168h},
    };
    for (const auto& c : cases) {
        std::optional<Clock::time_point> got = parse_since(c.text, now);
        // Ends the test on a refused form, because the next line dereferences the result.
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.want) << c.text;
    }
}

// Impossible dates such as 2023-02-29 must be refused, although mktime alone would roll them over
// to the next month.
TEST(SinceTime, MalformedFormsAreRefused) {
    for (const char* text :
         {"", "2024-13-01", "2024-02-30", "2023-02-29", "2024-05-01 25:00:00", "2024-05-01 12:60",
          "2024-5-1", "2024-05-01T12:00:00", "2024-05-01 12:00:00 ", "-", "-h", "-1", "-1parsec",
          "-1h-", "--1h", "+1h", "tomorrow", "1714560000", "-99999999999h"})
        EXPECT_FALSE(parse_since(text, Clock::now())) << '"' << text << '"';
}

} // namespace
