/*
 * Compiles a basic regular expression into a linear byte code and runs that code against a subject
 * by backtracking. The compiler appends elements in pattern order and marks repetition by setting
 * a flag in the code byte already written. In the matcher, advance walks the elements and hands
 * over to repeat at a repetition, which calls advance again for the rest of the pattern. One step
 * budget covers all starting positions of a search. A pattern must have compiled successfully
 * before it is executed.
 */
#include "client/pattern_engine.h"

#include <cstdint>
#include <cstring>

// Compiled form: one byte code per element, its operand, and for an interval two bytes
// (lower bound, upper bound or kUnbounded). Groups cannot repeat, so the matcher only
// backtracks over single elements.
namespace {

enum : unsigned char {
    kEnd = 1,
    kChar = 2,    // one byte: the character
    kAny = 3,     //
    kList = 4,    // 32 bytes: the set as a bitmap
    kBackref = 5, // one byte: the group number
    kOpen = 6,    // one byte: the group number
    kClose = 7,   // one byte: the group number
    kEol = 8,
};
// The low four bits hold the element code and the two top bits the repetition flags, so a new code
// must stay below 16.
constexpr unsigned char kOpMask = 0x0f;
constexpr unsigned char kStar = 0x40;
constexpr unsigned char kInterval = 0x80;
constexpr unsigned char kUnbounded = 255;
// One below kUnbounded, so a written bound can never be mistaken for the open one.
constexpr int kMaxBound = 254;
constexpr std::size_t kUnboundedExtra = 20000;
constexpr std::size_t kListBytes = 32;

struct Compiler {
    const char* p;
    CompiledPattern& out;
    std::size_t pos = 0;
    int last = -1; // offset of the element a repetition applies to; -1 when there is none
    // Stack of the groups still open, by number; depth is its height. It cannot overflow, because
    // compile_escape stops at kPatternMaxGroups groups.
    int open[kPatternMaxGroups] = {};
    int depth = 0;
    bool closed[kPatternMaxGroups + 1] = {};
};

bool emit(Compiler& c, std::initializer_list<unsigned char> bytes) {
    // Checked for all bytes together, so an element is never written in part.
    if (c.pos + bytes.size() > kPatternCompiledSize)
        return false;
    for (unsigned char b : bytes)
        c.out.code[c.pos++] = b;
    return true;
}

bool emit_char(Compiler& c, char ch) {
    c.last = static_cast<int>(c.pos);
    return emit(c, {kChar, static_cast<unsigned char>(ch)});
}

void set_bit(unsigned char* set, unsigned char ch) {
    // One bit per character value: 'a' is 97, so it is bit 1 of byte 12.
    set[ch >> 3] |= 1u << (ch & 7);
}

bool has_bit(const unsigned char* set, unsigned char ch) {
    return set[ch >> 3] & (1u << (ch & 7));
}

bool compile_list(Compiler& c) {
    unsigned char set[kListBytes] = {};
    bool negate = *c.p == '^';
    if (negate)
        ++c.p;
    // A ] straight after [ or [^ is a member and not the end, so the first character is taken
    // without that test.
    bool first = true;
    while (first || *c.p != ']') {
        first = false;
        auto lo = static_cast<unsigned char>(*c.p);
        if (lo == 0)
            return false;
        ++c.p;
        // A - just before the closing ] is an ordinary member, so [a-] holds 'a' and '-'.
        if (c.p[0] == '-' && c.p[1] != ']' && c.p[1] != '\0') {
            auto hi = static_cast<unsigned char>(c.p[1]);
            if (hi < lo)
                return false;
            // The counter is wider than a byte; with hi at 255 an unsigned char would wrap to 0
            // and never end the loop.
            for (unsigned ch = lo; ch <= hi; ++ch)
                set_bit(set, static_cast<unsigned char>(ch));
            c.p += 2;
        } else {
            set_bit(set, lo);
        }
    }
    ++c.p; // the closing ]
    if (negate)
        for (auto& b : set)
            b = static_cast<unsigned char>(~b);
    // Negation turns this bit on. Left set, a list could match the terminator and the scan would
    // run past the end of the subject.
    set[0] &= 0xfe; // the end of the subject is never a member
    c.last = static_cast<int>(c.pos);
    if (!emit(c, {kList}) || c.pos + kListBytes > kPatternCompiledSize)
        return false;
    std::memcpy(c.out.code + c.pos, set, kListBytes);
    c.pos += kListBytes;
    return true;
}

bool read_bound(Compiler& c, int& value) {
    if (*c.p < '0' || *c.p > '9')
        return false;
    value = 0;
    while (*c.p >= '0' && *c.p <= '9') {
        value = value * 10 + (*c.p++ - '0');
        // Tested after each digit, so a long number is refused before value can overflow.
        if (value > kMaxBound)
            return false;
    }
    return true;
}

// Entered just behind \{. For a\{2,3\} the flag turns the code byte 0x02 into 0x82, and the
// element becomes 0x82, 'a', 2, 3. A single number sets both bounds; a missing upper one is stored
// as kUnbounded.
bool compile_interval(Compiler& c) {
    if (c.out.code[c.last] & (kStar | kInterval))
        return false;
    int lo = 0;
    if (!read_bound(c, lo))
        return false;
    int hi = lo;
    if (*c.p == ',') {
        ++c.p;
        hi = kUnbounded;
        if (*c.p != '\\' && (!read_bound(c, hi) || hi < lo))
            return false;
    }
    if (c.p[0] != '\\' || c.p[1] != '}')
        return false;
    c.p += 2;
    c.out.code[c.last] |= kInterval;
    // Nothing can repeat an interval, so a following * is an ordinary character.
    c.last = -1;
    return emit(c, {static_cast<unsigned char>(lo), static_cast<unsigned char>(hi)});
}

bool compile_escape(Compiler& c) {
    char ch = *c.p++;
    switch (ch) {
    case '\0':
        return false;
    case '(': {
        if (c.out.group_count == kPatternMaxGroups)
            return false;
        // Groups are numbered by their opening bracket, and a closing one ends the innermost open
        // group.
        int n = ++c.out.group_count;
        c.open[c.depth++] = n;
        c.last = -1;
        return emit(c, {kOpen, static_cast<unsigned char>(n)});
    }
    case ')': {
        if (c.depth == 0)
            return false;
        int n = c.open[--c.depth];
        c.closed[n] = true;
        c.last = -1;
        return emit(c, {kClose, static_cast<unsigned char>(n)});
    }
    case '{':
        if (c.last < 0)
            return emit_char(c, ch);
        return compile_interval(c);
    case 'n':
        return emit_char(c, '\n');
    default:
        break;
    }
    if (ch >= '1' && ch <= '9') {
        int n = ch - '0';
        // A reference is accepted only behind the end of its group, so the matcher finds both ends
        // of the group set when it reaches one. \(a\1\) is refused.
        if (!c.closed[n])
            return false;
        c.last = static_cast<int>(c.pos);
        return emit(c, {kBackref, static_cast<unsigned char>(n)});
    }
    return emit_char(c, ch);
}

bool compile_star(Compiler& c) {
    // With nothing to repeat, as at the start or just after \( or \), the star stands for itself.
    if (c.last < 0)
        return emit_char(c, '*');
    unsigned char& op = c.out.code[c.last];
    if (op & kInterval)
        return false;
    op |= kStar; // a second * changes nothing
    return true;
}

bool compile_element(Compiler& c) {
    char ch = *c.p++;
    switch (ch) {
    case '\\':
        return compile_escape(c);
    case '.':
        c.last = static_cast<int>(c.pos);
        return emit(c, {kAny});
    case '[':
        return compile_list(c);
    case '*':
        return compile_star(c);
    case '$':
        // An anchor only as the last character of the pattern; elsewhere, even before \), it is an
        // ordinary character.
        if (*c.p == '\0') {
            c.last = -1;
            return emit(c, {kEol});
        }
        return emit_char(c, ch);
    default:
        return emit_char(c, ch);
    }
}

// The flags are masked off, so a repeated element has the same size as a plain one. The two bound
// bytes of an interval are not counted; repeat skips them itself.
std::size_t operand_size(unsigned char op) {
    switch (op & kOpMask) {
    case kChar:
    case kBackref:
    case kOpen:
    case kClose:
        return 1;
    case kList:
        return kListBytes;
    default:
        return 0;
    }
}

// No element accepts the terminator: kChar never holds 0, kAny tests for it and lists have its bit
// cleared. This is what stops the scan in repeat at the end of the subject.
bool matches_one(const unsigned char* p, unsigned char ch) {
    switch (*p & kOpMask) {
    case kChar:
        return ch == p[1];
    case kAny:
        return ch != 0;
    default: // kList
        return has_bit(p + 1, ch);
    }
}

// Backtracking over several repetitions in a row can take exponential time; a match that needs
// more steps than any pattern of ours ever does counts as no match instead of hanging.
constexpr std::size_t kMatchSteps = 4'000'000;

struct Run {
    PatternMatch& match;
    std::size_t steps_left = kMatchSteps;

    bool out_of_steps() {
        if (steps_left == 0)
            return true;
        --steps_left;
        return false;
    }
    // Scanning a repetition costs a step per character, so long runs count as much as the
    // backtracking they lead to.
    bool charge(std::size_t n) {
        // Emptying the budget also ends the callers' retries, since each tests it before going on.
        // With 100 steps left, a run of 99 leaves 1 and a run of 100 ends the search.
        if (n >= steps_left) {
            steps_left = 0;
            return false;
        }
        steps_left -= n;
        return true;
    }
};

const char* advance(Run& run, const unsigned char* p, const char* s);

// Repetition of one element: take as many as allowed, then give back one at a time.
const char* repeat(Run& run, const unsigned char* p, const char* s) {
    const unsigned char* next = p + 1 + operand_size(*p);
    std::size_t lo = 0;
    std::size_t hi = SIZE_MAX;
    if (*p & kInterval) {
        lo = next[0];
        hi = next[1] == kUnbounded ? lo + kUnboundedExtra : next[1];
        next += 2;
    }
    std::size_t unit = 1;
    std::size_t count = 0;
    if ((*p & kOpMask) == kBackref) {
        int n = p[1] - 1;
        const char* text = run.match.group_start[n];
        unit = static_cast<std::size_t>(run.match.group_end[n] - text);
        // An empty group would compare equal forever, and repeating it consumes nothing, so
        // matching goes on behind it.
        if (unit == 0)
            return advance(run, next, s);
        while (count < hi && std::strncmp(s + count * unit, text, unit) == 0)
            ++count;
    } else {
        while (count < hi && matches_one(p, static_cast<unsigned char>(s[count])))
            ++count;
    }
    if (count < lo || !run.charge(count))
        return nullptr;
    // For a*ab on "aaab" count is 3: the rest fails at "b", then matches at "ab" with k at 2.
    // Group places set by a failed try need no undoing, because a group behind this element is set
    // again on the next try and one before it is not touched.
    for (std::size_t k = count;; --k) {
        if (const char* end = advance(run, next, s + k * unit))
            return end;
        // The lower bound is tested before k is decreased, so k cannot wrap when lo is 0.
        if (k == lo || run.out_of_steps())
            return nullptr;
    }
}

// Returns the end of the match or null. Recursion happens only at repeated elements, so its depth
// depends on the pattern and not on the length of the subject.
const char* advance(Run& run, const unsigned char* p, const char* s) {
    if (run.out_of_steps())
        return nullptr;
    for (;;) {
        // Tested first, because the cases below compare the whole byte and expect no flags in it.
        if (*p & (kStar | kInterval))
            return repeat(run, p, s);
        switch (*p) {
        case kEnd:
            return s;
        case kEol:
            if (*s != '\0')
                return nullptr;
            break;
        case kOpen:
            run.match.group_start[p[1] - 1] = s;
            break;
        case kClose:
            run.match.group_end[p[1] - 1] = s;
            break;
        case kBackref: {
            const char* text = run.match.group_start[p[1] - 1];
            auto len = static_cast<std::size_t>(run.match.group_end[p[1] - 1] - text);
            if (std::strncmp(s, text, len) != 0)
                return nullptr;
            s += len;
            break;
        }
        default:
            if (!matches_one(p, static_cast<unsigned char>(*s)))
                return nullptr;
            ++s;
            break;
        }
        p += 1 + operand_size(*p);
    }
}

} // namespace

// The leading ^ becomes a flag and gets no code. On failure out is left partly written and must
// not be executed. An empty pattern compiles to kEnd alone and matches the empty text.
bool pattern_compile(const char* pattern, CompiledPattern& out) {
    out.group_count = 0;
    out.anchored = *pattern == '^';
    Compiler c{pattern + (out.anchored ? 1 : 0), out};
    while (*c.p != '\0')
        if (!compile_element(c))
            return false;
    // A depth above 0 means that a group was never closed.
    return c.depth == 0 && emit(c, {kEnd});
}

bool pattern_execute(const CompiledPattern& compiled, const char* subject, PatternMatch& match) {
    match = PatternMatch{};
    Run run{match};
    const unsigned char* code = compiled.code;
    if (compiled.anchored) {
        match.end = advance(run, code, subject);
        match.start = subject;
        return match.end != nullptr;
    }
    // A pattern that starts with a plain character can only match where that character is.
    bool literal_start = code[0] == kChar;
    for (const char* s = subject;; ++s) {
        if (literal_start) {
            s = std::strchr(s, code[1]);
            if (s == nullptr)
                return false;
        }
        if ((match.end = advance(run, code, s)) != nullptr) {
            match.start = s;
            return true;
        }
        // The terminator's position is tried before giving up, since $ or x* can match the empty
        // text there.
        if (*s == '\0' || run.steps_left == 0)
            return false;
    }
}
