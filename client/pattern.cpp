/*
 * Matches and substitutes on C strings with a small regular expression engine, and cuts text into
 * lines. Both public pattern functions go through find_match, which compiles the pattern or reuses
 * the last one and leaves pointers into the subject; texts are copied to a pool slot only after a
 * match. The cached pattern, the pool and the expansion buffer are static and used without a lock,
 * so calls must not overlap between threads. The line helpers use none of that state.
 */
#include "client/pattern.h"

#include "client/pattern_engine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

// The last pattern compiled, kept so that a pattern used again is not compiled again.
struct PatternState {
    char work[kPatternMaxLength + 1] = {};
    bool valid = false;
    CompiledPattern compiled;
};

PatternState& pattern_state() {
    static PatternState state;
    return state;
}

char* next_pool_slot() {
    static char pool[kPatternPoolSlots][kPatternSlotSize];
    static int next = 0;
    char* slot = pool[next];
    next = (next + 1) % kPatternPoolSlots;
    slot[0] = '\0';
    return slot;
}

// Newlines are written as "\n"; false when the result does not fit the work copy.
bool rewrite_newlines(const char* pattern, char* work) {
    std::size_t n = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        std::size_t need = *p == '\n' ? 2 : 1;
        // The limit counts the rewritten length: 510 plain characters and one newline need 512 and
        // are refused.
        if (n + need > kPatternMaxLength)
            return false;
        if (*p == '\n') {
            work[n++] = '\\';
            work[n++] = 'n';
        } else {
            work[n++] = *p;
        }
    }
    work[n] = '\0';
    return true;
}

// The result points into the shared state and is overwritten when a different pattern is compiled,
// so callers finish with it before the next call.
const CompiledPattern* compile_cached(const char* pattern) {
    PatternState& state = pattern_state();
    char work[kPatternMaxLength + 1];
    if (!rewrite_newlines(pattern, work))
        return nullptr;
    if (state.valid && std::strcmp(work, state.work) == 0)
        return &state.compiled;
    // Compiling writes straight over the cached code. A failure must therefore also clear valid,
    // or the older text in work would later be paired with half-written code.
    state.valid = pattern_compile(work, state.compiled);
    if (!state.valid)
        return nullptr;
    std::memcpy(state.work, work, sizeof work);
    return &state.compiled;
}

// On success match holds pointers into subject, not copies, so subject must stay unchanged until
// the texts are taken from it.
const CompiledPattern* find_match(const char* subject, const char* pattern, PatternMatch& match) {
    if (subject == nullptr || pattern == nullptr)
        return nullptr;
    const CompiledPattern* compiled = compile_cached(pattern);
    if (compiled == nullptr || !pattern_execute(*compiled, subject, match))
        return nullptr;
    return compiled;
}

// Copies texts one after the other into a slot, cutting them when the slot is full.
struct SlotWriter {
    char* slot;
    std::size_t used = 0;

    const char* put(const char* text, std::size_t len) {
        if (used >= kPatternSlotSize)
            return slot + kPatternSlotSize - 1; // the terminator of the last text
        // One byte is kept for the terminator: with 2040 bytes used, a text of 10 is cut to 7 and
        // used becomes 2048. Later texts then come back empty.
        std::size_t n = std::min(len, kPatternSlotSize - used - 1);
        char* out = slot + used;
        std::memmove(out, text, n);
        out[n] = '\0';
        used += n + 1;
        return out;
    }
};

std::size_t group_length(const PatternMatch& match, int k) {
    if (match.group_start[k] == nullptr || match.group_end[k] == nullptr)
        return 0;
    return static_cast<std::size_t>(match.group_end[k] - match.group_start[k]);
}

// One call takes one slot, however many groups there are. For the match "abc" with the group "b",
// the slot holds both texts, each with its terminator, and used ends at 6.
void copy_texts(const PatternMatch& match, int group_count, const char** whole,
                std::span<const char** const> groups) {
    SlotWriter writer{next_pool_slot()};
    *whole = writer.put(match.start, static_cast<std::size_t>(match.end - match.start));
    const char* texts[kPatternMaxGroups];
    for (int k = 0; k < group_count; ++k)
        texts[k] =
            writer.put(match.group_start[k] ? match.group_start[k] : "", group_length(match, k));
    // texts is filled only up to group_count, so the index is checked before an entry is read.
    for (std::size_t k = 0; k < groups.size(); ++k)
        if (groups[k] != nullptr)
            *groups[k] = static_cast<int>(k) < group_count ? texts[k] : "";
}

enum class CaseMode { none, upper, lower, upper_first, lower_first };

// Collects the expanded replacement. The case mode touches only inserted match and group texts;
// characters written in the replacement itself go through add unchanged.
struct Expansion {
    char text[kPatternSlotSize];
    std::size_t len = 0;
    CaseMode mode = CaseMode::none;

    bool add(char ch) {
        if (len >= kPatternMaxResult)
            return false;
        text[len++] = ch;
        return true;
    }

    // An inserted match or group text, in the case the replacement asks for.
    bool insert(const char* from, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            // toupper and tolower are undefined for negative values other than EOF, which a plain
            // char above 127 could give.
            auto ch = static_cast<unsigned char>(from[i]);
            if (mode == CaseMode::upper || (mode == CaseMode::upper_first && i == 0))
                ch = static_cast<unsigned char>(std::toupper(ch));
            else if (mode == CaseMode::lower || (mode == CaseMode::lower_first && i == 0))
                ch = static_cast<unsigned char>(std::tolower(ch));
            if (!add(static_cast<char>(ch)))
                return false;
        }
        // The first-letter modes end after one inserted text, even an empty one; upper and lower
        // stay until another mode replaces them.
        if (mode == CaseMode::upper_first || mode == CaseMode::lower_first)
            mode = CaseMode::none;
        return true;
    }
};

// The group a replacement escape names (1 to 16), or 0 for none.
int escape_group(char ch) {
    if (ch >= '1' && ch <= '9')
        return ch - '0';
    // Letters carry on after the nine digits, so 'c' is group 12. None of them is also an escape
    // letter in expand_escape.
    if (ch >= 'a' && ch <= 'g')
        return ch - 'a' + 10;
    return 0;
}

bool expand_escape(Expansion& out, char ch, const PatternMatch& match, int group_count) {
    if (int n = escape_group(ch)) {
        if (n > group_count)
            return false;
        return out.insert(match.group_start[n - 1] ? match.group_start[n - 1] : "",
                          group_length(match, n - 1));
    }
    switch (ch) {
    case 'n':
        return out.add('\n');
    case 'r':
        return out.add('\r');
    case 't':
        return out.add('\t');
    case '\\':
        return out.add('\\');
    case 'U':
        out.mode = CaseMode::upper;
        return true;
    case 'L':
        out.mode = CaseMode::lower;
        return true;
    case 'u':
        out.mode = CaseMode::upper_first;
        return true;
    case 'l':
        out.mode = CaseMode::lower_first;
        return true;
    case 'E':
        out.mode = CaseMode::none;
        return true;
    default:
        // An unknown escape keeps its backslash, so \x yields both characters.
        return out.add('\\') && (ch == '\0' || out.add(ch));
    }
}

bool expand(Expansion& out, const char* replacement, const PatternMatch& match, int group_count) {
    for (const char* r = replacement; *r != '\0'; ++r) {
        bool ok = true;
        if (*r == '&') {
            ok = out.insert(match.start, static_cast<std::size_t>(match.end - match.start));
        } else if (*r == '\\') {
            ok = expand_escape(out, r[1], match, group_count);
            // Stepping onto the terminator here would make the loop's own increment read past the
            // end of the replacement.
            if (r[1] == '\0')
                break;
            ++r;
        } else {
            ok = out.add(*r);
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// The returned position lies in subject, not in the pool. Without whole no slot is used, and the
// group places are left untouched, as they also are when nothing matches.
const char* pattern_match_into(const char* subject, const char* pattern, const char** whole,
                               std::span<const char** const> groups) {
    if (whole != nullptr)
        *whole = nullptr;
    PatternMatch match;
    const CompiledPattern* compiled = find_match(subject, pattern, match);
    if (compiled == nullptr)
        return nullptr;
    if (whole != nullptr)
        copy_texts(match, compiled->group_count, whole, groups);
    return match.end;
}

const char* pattern_substitute(const char* subject, const char* pattern, const char* replacement) {
    PatternMatch match;
    const CompiledPattern* compiled = find_match(subject, pattern, match);
    if (compiled == nullptr || replacement == nullptr)
        return nullptr;
    static Expansion expansion;
    expansion.len = 0;
    expansion.mode = CaseMode::none;
    if (!expand(expansion, replacement, match, compiled->group_count))
        return nullptr;
    auto before = static_cast<std::size_t>(match.start - subject);
    std::size_t after = std::strlen(match.end);
    // Each test guards the subtraction after it from wrapping: with 2000 characters before and 40
    // after, an expansion of up to 6 fits. The slot is taken only afterwards, so a refused result
    // uses none.
    if (before > kPatternMaxResult || after > kPatternMaxResult - before ||
        expansion.len > kPatternMaxResult - before - after)
        return nullptr;
    char* slot = next_pool_slot();
    std::string_view parts[] = {
        {subject, before}, {expansion.text, expansion.len}, {match.end, after}};
    std::size_t used = 0;
    for (std::string_view part : parts) {
        part.copy(slot + used, part.size());
        used += part.size();
    }
    slot[used] = '\0';
    return slot;
}

void strip_line_end(char* line) {
    if (line == nullptr)
        return;
    // At most one of each is removed, the newline first: "a\r\n" becomes "a", but "a\n\r" keeps
    // its newline.
    std::size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n')
        --n;
    if (n > 0 && line[n - 1] == '\r')
        --n;
    line[n] = '\0';
}

// room must be at least 2, since with 1 each piece would be empty and pos would never advance.
std::vector<std::string> line_pieces(std::string_view text, std::size_t room) {
    std::vector<std::string> pieces;
    for (std::size_t pos = 0; pos < text.size();) {
        // With room 4, "abcde\n" gives "abc" and "de", while "abc\n" gives "abc" and an empty
        // line, because the newline did not fit in the first piece.
        std::string_view piece = text.substr(pos, room - 1);
        if (std::size_t lf = piece.find('\n'); lf != std::string_view::npos)
            piece = piece.substr(0, lf + 1);
        // Advance by the piece with its line end still on, or the next piece would begin with that
        // line end.
        pos += piece.size();
        std::string line(piece);
        strip_line_end(line.data());
        // strip_line_end only writes a terminator, so the string's own length is brought down to
        // match.
        line.resize(std::strlen(line.c_str()));
        pieces.push_back(std::move(line));
    }
    return pieces;
}
