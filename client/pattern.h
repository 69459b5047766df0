// Basic regular expressions (the regexp.h language, up to 16 groups), leftmost and greedy.
// Every text these functions return lies in a pool of 20 slots used in turn: it stays valid
// for the next 19 text-producing calls, so callers copy what they keep longer.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int kPatternMaxGroups = 16;
constexpr std::size_t kPatternMaxLength = 511; // after newlines are written as "\n"
constexpr std::size_t kPatternCompiledSize = 1024;
constexpr int kPatternPoolSlots = 20;
constexpr std::size_t kPatternSlotSize = 2048;
constexpr std::size_t kPatternMaxResult = 2046; // longest substitution result

// pattern_match with its text places given as a list: `groups[k]` receives group k + 1.
const char* pattern_match_into(const char* subject, const char* pattern, const char** whole,
                               std::span<const char** const> groups);

// The position in `subject` just behind the first match of `pattern`, or NULL when there is
// none, the subject is NULL or the pattern does not compile. When `whole` is given, the match
// and every group are copied into the next pool slot; `whole` and each given group place
// receive their text ("" for a group place beyond the pattern's groups).
template <typename... Places>
const char* pattern_match(const char* subject, const char* pattern, const char** whole = nullptr,
                          Places... groups) {
    static_assert(sizeof...(Places) <= kPatternMaxGroups, "a pattern has at most 16 groups");
    const std::array<const char**, sizeof...(Places)> places{static_cast<const char**>(groups)...};
    return pattern_match_into(subject, pattern, whole, places);
}

// `subject` with its first match of `pattern` replaced by the expansion of `replacement`
// (&, \1 ... \9, \a ... \g, \n \r \t \\, \U \L \u \l \E), in the next pool slot. NULL when the
// pattern does not compile or match, the replacement names a missing group, or the result
// would be longer than 2046 characters.
const char* pattern_substitute(const char* subject, const char* pattern, const char* replacement);

// Removes one trailing "\n" (with a "\r" before it) or a single trailing "\r".
void strip_line_end(char* line);

// The lines of a file's text as a reader with a buffer of `room` bytes takes them: a longer
// line comes in pieces of room - 1 characters, each a line of its own; every piece loses its
// line end as strip_line_end removes it, and ends at a NUL.
std::vector<std::string> line_pieces(std::string_view text, std::size_t room);
