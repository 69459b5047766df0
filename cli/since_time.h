// The TIME of `voralic audit --since TIME`, as journalctl takes it: "YYYY-MM-DD HH:MM:SS",
// "YYYY-MM-DD HH:MM", "YYYY-MM-DD" (its midnight), each in local time, "now", "today",
// "yesterday", or a span back from now ("-1h", "-30min", "-2 days").
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Nothing for a text that is none of these.
std::optional<std::chrono::system_clock::time_point>
parse_since(std::string_view text, std::chrono::system_clock::time_point now);

// A time as voralic prints it: "YYYY-MM-DD HH:MM:SS" in local time, or with utc
// "YYYY-MM-DDTHH:MM:SSZ".
std::string time_text(std::chrono::system_clock::time_point t, bool utc);
