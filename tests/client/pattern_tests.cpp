/*
 * Checks a regular-expression matcher and the substitution built on the same patterns. Most rules
 * stand as rows of tables: a row carries a pattern, a subject and the expected texts, and one test
 * body per table runs it. The separate tests below probe limits, such as pattern length, number of
 * groups, result size and backtracking steps, mostly one step inside and one step outside. The
 * matcher hands out copies from a small pool of slots that later calls reuse, so a returned text
 * has to be compared before too many further calls are made.
 */
#include "client/pattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A null group means that the row does not check that group, not that the group is absent. To
// expect an empty group, a row has to say "".
struct MatchCase {
    const char* pattern;
    const char* subject;
    const char* whole; // NULL: no match
    const char* group1 = nullptr;
    const char* group2 = nullptr;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as the type. Without it a failing row would be reported without its pattern and
// subject in readable form.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << "pattern \"" << c.pattern << "\" subject \"" << c.subject << "\"";
}

class PatternMatchTable : public testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatchTable, GivesWholeAndGroups) {
    const MatchCase& c = GetParam();
    // The places start with a text that no row expects. A failed match therefore has to write null
    // into whole, and a match that forgets to fill a place cannot pass by accident.
    const char* whole = "unset";
    const char* g1 = "unset";
    const char* g2 = "unset";
    // Both group places are passed for every row, also for patterns with one group or none.
    const char* end = pattern_match(c.subject, c.pattern, &whole, &g1, &g2);
    if (c.whole == nullptr) {
        EXPECT_EQ(end, nullptr);
        EXPECT_EQ(whole, nullptr);
        return;
    }
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(whole, c.whole);
    // The match is located by its first occurrence in the subject, so a new row must expect a text
    // that does not also occur earlier. For "c*$" on "abc" the text "c" is found at offset 2, and
    // the returned pointer must be at offset 3. An empty expected text is found at offset 0, which
    // suits "x*" on "abc".
    const char* at = std::strstr(c.subject, c.whole);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(end, at + std::strlen(c.whole)) << "the marker lies just behind the match";
    if (c.group1 != nullptr) {
        EXPECT_STREQ(g1, c.group1);
    }
    if (c.group2 != nullptr) {
        EXPECT_STREQ(g2, c.group2);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Anchors, PatternMatchTable, testing::Values(
    MatchCase{"^abc", "abcd", "abc"},
    MatchCase{"^abc", "xabc", nullptr},
    MatchCase{"abc$", "xabc", "abc"},
    MatchCase{"abc$", "abcx", nullptr},
    MatchCase{"a$b", "xa$b", "a$b"},           // $ not last is ordinary
    MatchCase{"a^b", "a^b", "a^b"},            // ^ not first is ordinary
    MatchCase{"^$", "", ""},
    MatchCase{"^$", "x", nullptr},
    MatchCase{"x*", "abc", ""},                // matches at the start, empty
    MatchCase{"c*$", "abc", "c"}));

// The backslashes are doubled for C++, so "[\\n]" reaches the matcher as a list of a backslash and
// the letter n. "[a-cx-z]*" on "bzyq" takes b, z and y and stops at q, which lies in neither
// range. A hexadecimal escape in a literal swallows all hexadecimal digits behind it, so a row
// with such bytes must not put a digit or a letter from a to f directly after one.
INSTANTIATE_TEST_SUITE_P(DotAndLists, PatternMatchTable, testing::Values(
    MatchCase{"a.c", "xabcx", "abc"},
    MatchCase{"a.c", "ac", nullptr},
    MatchCase{"[bc]", "abc", "b"},
    MatchCase{"[^a-b]", "abc", "c"},
    MatchCase{"[a-cx-z]*", "bzyq", "bzy"},
    MatchCase{"[]a]*", "]a]b", "]a]"},          // ] first is ordinary
    MatchCase{"[^]a]", "]ab", "b"},
    MatchCase{"[a-]*", "a-a-b", "a-a-"},        // - last is ordinary
    MatchCase{"[-a]*", "-a-b", "-a-"},          // - first is ordinary
    MatchCase{"[\\]*", "\\\\x", "\\\\"},        // backslash in a list is ordinary
    MatchCase{"[\\n]", "n", "n"},
    MatchCase{"[\xe9\xfc]", "a\xfc", "\xfc"},   // bytes of 128 and above
    MatchCase{"[\x80-\xff]*", "\xa0\xff!", "\xa0\xff"},
    MatchCase{"[.]", "a.", "."}));

// A repetition takes as much as it can and gives back only when the rest fails. For "a\{2,3\}a" on
// "aaa" the interval first takes three letters, nothing is left for the last a, and with two taken
// the whole matches. "[0-9]\{3\}" on "12 345" fails at the starts 0 to 2, because the space
// interrupts the digits, and succeeds at offset 3.
INSTANTIATE_TEST_SUITE_P(Repetition, PatternMatchTable, testing::Values(
    MatchCase{"*a", "x*a", "*a"},               // * first is ordinary
    MatchCase{"^*a", "*a", "*a"},
    MatchCase{"\\(*a\\)", "*a", "*a", "*a"},    // * after \( is ordinary
    MatchCase{"\\(a\\)*", "a*", "a*", "a"},     // * after \) is ordinary
    MatchCase{"ab*c", "ac", "ac"},
    MatchCase{"ab*c", "abbbc", "abbbc"},
    MatchCase{"a.*b", "a1b2b3", "a1b2b"},       // greedy
    MatchCase{"a\\{2\\}", "aaa", "aa"},
    MatchCase{"ba\\{2\\}", "bab", nullptr},
    MatchCase{"a\\{2,\\}", "aaaa", "aaaa"},
    MatchCase{"a\\{1,3\\}", "aaaa", "aaa"},
    MatchCase{"xa\\{0,1\\}b", "xb", "xb"},
    MatchCase{"[0-9]\\{3\\}", "12 345", "345"},
    MatchCase{"^.\\{0,254\\}$", "abc", "abc"},
    MatchCase{"a\\{2,3\\}a", "aaa", "aaa"},     // gives one back
    MatchCase{"\\{", "x{", "{"}));               // \{ with nothing to repeat is ordinary

// Groups are numbered by their opening parentheses, so "\(a\(b\)\)c" gives "ab" first and "b"
// second. A reference repeats the text its group holds at that moment. In "\(x*\)\1\{2\}y" on six
// x and a y the group begins with all six and shrinks to two, since 2 + 2 * 2 = 6 leaves exactly
// the y.
INSTANTIATE_TEST_SUITE_P(Groups, PatternMatchTable, testing::Values(
    MatchCase{"^   *\\([^ ]*\\).*", "   alpha  more words", "   alpha  more words", "alpha"},
    MatchCase{"^   *\\([^ ]*\\).*", " alpha  more words", nullptr},
    MatchCase{"\\(a\\(b\\)\\)c", "xabc", "abc", "ab", "b"},
    MatchCase{"\\(.*\\)/\\(.*\\)", "/a/b/c", "/a/b/c", "/a/b", "c"},
    MatchCase{"\\(a*\\)\\(a*\\)", "aaa", "aaa", "aaa", ""},
    MatchCase{"\\(ab\\)\\1", "abab", "abab", "ab"},
    MatchCase{"\\(ab\\)\\1", "abac", nullptr},
    MatchCase{"\\(a\\)\\1*b", "aaaab", "aaaab", "a"},
    MatchCase{"^\\(.*\\)\\1$", "xyzxyz", "xyzxyz", "xyz"},
    MatchCase{"\\(x*\\)\\1\\{2\\}y", "xxxxxxy", "xxxxxxy", "xx"},
    MatchCase{"\\(\\)a", "ba", "a", ""},
    MatchCase{"a\\nb", "a\nb", "a\nb"},
    MatchCase{"a\nb", "a\nb", "a\nb"},          // a newline in the pattern stands for itself
    MatchCase{"\\.\\*\\[", "a.*[", ".*["},
    MatchCase{"\\q", "q", "q"}));

// The patterns of the license pages and of the directive and server_data readers.
INSTANTIATE_TEST_SUITE_P(ProgramPatterns, PatternMatchTable, testing::Values(
    MatchCase{"^[ \t]*\\([1-9][0-9]*\\)@\\([^ \t]*\\).*", "  4711@host7 user  prog",
              "  4711@host7 user  prog", "4711", "host7"},
    MatchCase{"^[ \t]*\\([1-9][0-9]*\\)@\\([^ \t]*\\).*", "  0471@host", nullptr},
    MatchCase{"^\\([^ ]*\\)  *'.*", "acme 'Acme Inc' (lic)", "acme 'Acme Inc' (lic)", "acme"},
    MatchCase{"^\\([^ ]*\\)  *'.*", "acme Acme", nullptr},
    MatchCase{"^ *SERVER [123]: *\\([^ ][^ ]*\\)", "  SERVER 2:   beta rest", "  SERVER 2:   beta",
              "beta"},
    MatchCase{"^ *SERVER [123]: *\\([^ ][^ ]*\\)", "SERVER 4: beta", nullptr},
    MatchCase{"^ *PROXY FOR: *\\(.*\\)", " PROXY FOR: 2000@gamma", " PROXY FOR: 2000@gamma",
              "2000@gamma"},
    MatchCase{"^[ \t]*HOST\\([1-3]\\{0,1\\}\\):[ \t]*\\(.*\\)", "\t HOST2: thor ",
              "\t HOST2: thor ", "2", "thor "}));
// clang-format on

struct CompileFailure {
    const char* pattern;
    // Names the rule the row stands for. It is the only text shown for a failing row, so it should
    // be understandable without the pattern.
    const char* why;
};

void PrintTo(const CompileFailure& c, std::ostream* os) {
    *os << c.why;
}

class PatternCompileFailure : public testing::TestWithParam<CompileFailure> {};

// A pattern that does not compile gives the same null as one that merely finds nothing. The
// subject therefore holds letters, braces, brackets, parentheses and a backslash, to give a
// wrongly accepted pattern something to match.
TEST_P(PatternCompileFailure, GivesNullForMatchAndSubstitution) {
    const char* whole = "unset";
    EXPECT_EQ(pattern_match("aaaa{}[]()\\", GetParam().pattern, &whole), nullptr);
    EXPECT_EQ(whole, nullptr);
    EXPECT_EQ(pattern_substitute("aaaa", GetParam().pattern, "x"), nullptr);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Errors, PatternCompileFailure, testing::Values(
    CompileFailure{"[abc", "unclosed list"},
    CompileFailure{"[]", "] first is a member, so the list is unclosed"},
    CompileFailure{"[z-a]", "reversed range"},
    CompileFailure{"a\\{2", "interval without its end"},
    CompileFailure{"a\\{2,3", "interval without its end"},
    CompileFailure{"a\\{2}", "interval ended without a backslash"},
    CompileFailure{"a\\{3,2\\}", "upper bound below the lower"},
    CompileFailure{"a\\{1,2,3\\}", "a third number"},
    CompileFailure{"a\\{255\\}", "bound above 254"},
    CompileFailure{"a\\{0,255\\}", "bound above 254"},
    CompileFailure{"a\\{,2\\}", "no lower bound"},
    CompileFailure{"a\\{x\\}", "no number"},
    CompileFailure{"a*\\{2\\}", "interval on a repeated element"},
    CompileFailure{"\\(a", "unclosed group"},
    CompileFailure{"a\\)", "group closed but never opened"},
    CompileFailure{"\\(a\\1\\)", "reference to a group still open"},
    CompileFailure{"\\(a\\)\\2", "reference to a missing group"},
    CompileFailure{"a\\", "lone backslash at the end"}));
// clang-format on

TEST(PatternLimits, SixteenGroupsCompileSeventeenFail) {
    // All groups are opened before the first is closed, each just before one letter. Group n thus
    // runs from the nth letter to the last and holds 17 - n letters: 16 in group 1 and one in
    // group 16.
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "\\(a";
    for (int i = 0; i < 16; ++i)
        sixteen += "\\)";
    const char* whole = nullptr;
    // One place for each group, preset so that a place left unwritten shows up in the comparisons.
    std::vector<const char*> g(16, "unset");
    ASSERT_NE(pattern_match("xaaaaaaaaaaaaaaaay", sixteen.c_str(), &whole, &g[0], &g[1], &g[2],
                            &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &g[9], &g[10], &g[11], &g[12],
                            &g[13], &g[14], &g[15]),
              nullptr);
    EXPECT_STREQ(whole, "aaaaaaaaaaaaaaaa");
    EXPECT_STREQ(g[0], "aaaaaaaaaaaaaaaa");
    EXPECT_STREQ(g[15], "a");
    // Replacements name groups above 9 by letters, a for 10 up to g for 16. The three groups hold
    // 1, 7 and 8 letters, and the x and y around the match are carried over.
    EXPECT_STREQ(pattern_substitute("xaaaaaaaaaaaaaaaay", sixteen.c_str(), "<\\g\\a\\9>"),
                 ("x<" + std::string(1 + 7 + 8, 'a') + ">y").c_str()); // groups 16, 10, 9

    // The added outer pair matches no further text, so only the number of groups can make this
    // fail.
    std::string seventeen = "\\(" + sixteen + "\\)";
    EXPECT_EQ(pattern_match("xaaaaaaaaaaaaaaaay", seventeen.c_str()), nullptr);
}

TEST(PatternLimits, PatternLengthCountsNewlinesTwice) {
    // The limit is 511 characters. The subject is longer than both patterns, so a null here comes
    // from the pattern's length and not from a lack of letters.
    std::string at_limit(511, 'a');
    std::string over(512, 'a');
    std::string subject(600, 'a');
    EXPECT_NE(pattern_match(subject.c_str(), at_limit.c_str()), nullptr);
    EXPECT_EQ(pattern_match(subject.c_str(), over.c_str()), nullptr);

    // A newline takes two characters in the rewritten pattern, so 509 + 2 = 511 still fits
    // although the text passed in has only 510.
    std::string newlines = std::string(509, 'a') + "\n"; // 511 after rewriting
    EXPECT_NE(pattern_match((std::string(509, 'a') + "\n").c_str(), newlines.c_str()), nullptr);
    std::string too_long = std::string(510, 'a') + "\n"; // 512 after rewriting
    EXPECT_EQ(pattern_match((std::string(510, 'a') + "\n").c_str(), too_long.c_str()), nullptr);
}

// With 31 lists the compiled form takes 31 * 33 + 1 = 1024 bytes, so one more element of either
// kind no longer fits. The subject of 40 letters would be long enough for 32 elements, which
// leaves the buffer as the only reason to fail.
TEST(PatternLimits, CompiledFormOverTheBufferFails) {
    // A list takes 33 bytes and the end one: 31 lists fill 1024 bytes exactly.
    std::string lists;
    for (int i = 0; i < 31; ++i)
        lists += "[ab]";
    std::string subject(40, 'a');
    EXPECT_NE(pattern_match(subject.c_str(), lists.c_str()), nullptr);
    EXPECT_EQ(pattern_match(subject.c_str(), (lists + "[ab]").c_str()), nullptr);
    EXPECT_EQ(pattern_match(subject.c_str(), (lists + "a").c_str()), nullptr);
}

// The run may take 3 + 20000 letters. With 20004 letters one is left over, and since ^ forbids a
// later start and $ demands the end, the match fails.
TEST(PatternLimits, UnboundedIntervalStopsTwentyThousandPastTheLowerBound) {
    std::string at_limit(20003, 'a');
    std::string over(20004, 'a');
    EXPECT_NE(pattern_match(at_limit.c_str(), "^a\\{3,\\}$"), nullptr);
    EXPECT_EQ(pattern_match(over.c_str(), "^a\\{3,\\}$"), nullptr);
    EXPECT_NE(pattern_match(over.c_str(), "^a*$"), nullptr) << "* has no limit";
}

// The whole match and its groups are copied into one slot, one after the other. 2047 characters
// and the closing zero use it up, so the group comes out as an empty string. The match itself
// still covers all 5000 letters, only the copies are cut.
TEST(PatternCopies, LongTextsAreCutToTheSlot) {
    std::string subject(5000, 'x');
    const char* whole = nullptr;
    const char* group = nullptr;
    ASSERT_NE(pattern_match(subject.c_str(), "^\\(x*\\)$", &whole, &group), nullptr);
    EXPECT_EQ(std::strlen(whole), 2047u);
    EXPECT_STREQ(group, "") << "no room left in the slot";
}

TEST(PatternCopies, GroupPlacesMayBeNullAndWholeNullCopiesNothing) {
    const char* whole = nullptr;
    // A null group place is skipped, and the whole match is copied all the same.
    ASSERT_NE(pattern_match("key=value", "\\(.*\\)=\\(.*\\)", &whole, nullptr, nullptr), nullptr);
    EXPECT_STREQ(whole, "key=value");
    const char* first = nullptr;
    ASSERT_NE(pattern_match("a=b", "\\(.*\\)=\\(.*\\)", &first), nullptr);

    // Nineteen calls without copies take no slot, so the first text survives them.
    const char* group = "unset";
    // More calls than the pool has slots: if one of these took a slot each time, the text behind
    // first would be overwritten.
    for (int i = 0; i < 25; ++i)
        ASSERT_NE(pattern_match("c=d", "\\(.*\\)=\\(.*\\)", nullptr, &group), nullptr);
    // Groups are copied only along with the whole match. With a null whole the group place is not
    // even set to null.
    EXPECT_STREQ(group, "unset");
    EXPECT_STREQ(first, "a=b");
}

// The test counts from its own first copy, so it does not matter how many slots earlier tests in
// the same process have used.
TEST(PatternCopies, PoolWrapsAfterTwentyCopies) {
    const char* first = nullptr;
    ASSERT_NE(pattern_match("text 0", ".*", &first), nullptr);
    std::vector<const char*> later;
    for (int i = 1; i < 20; ++i) {
        const char* whole = nullptr;
        // This string dies at the end of each turn. The pointers kept in later stay readable
        // because they point into the pool and not into the subject.
        std::string subject = "text " + std::to_string(i);
        ASSERT_NE(pattern_match(subject.c_str(), ".*", &whole), nullptr);
        later.push_back(whole);
    }
    EXPECT_STREQ(first, "text 0") << "valid for the next 19 calls";
    const char* twenty_first = nullptr;
    ASSERT_NE(pattern_match("overwritten", ".*", &twenty_first), nullptr);
    EXPECT_EQ(twenty_first, first) << "the 21st call reuses the first slot";
    EXPECT_STREQ(first, "overwritten");
    // The second call's slot is next in turn and must still hold its text after the first has been
    // reused.
    EXPECT_STREQ(later[0], "text 1");
}

// Null arguments are answered like a failed match, and whole is set to null even though nothing
// was compared.
TEST(PatternMatchNull, NullSubjectOrPattern) {
    const char* whole = "unset";
    EXPECT_EQ(pattern_match(nullptr, "a", &whole), nullptr);
    EXPECT_EQ(whole, nullptr);
    EXPECT_EQ(pattern_match("a", nullptr), nullptr);
    EXPECT_EQ(pattern_substitute(nullptr, "a", "b"), nullptr);
    EXPECT_EQ(pattern_substitute("a", "a", nullptr), nullptr);
}

// The expected result is the full subject with its first match replaced, including the text before
// and behind it, not just the replaced part.
struct SubstituteCase {
    const char* subject;
    const char* pattern;
    const char* replacement;
    const char* result; // NULL: the substitution fails
};

void PrintTo(const SubstituteCase& c, std::ostream* os) {
    *os << "s/" << c.pattern << "/" << c.replacement << "/ on \"" << c.subject << "\"";
}

class PatternSubstituteTable : public testing::TestWithParam<SubstituteCase> {};

TEST_P(PatternSubstituteTable, GivesResult) {
    const SubstituteCase& c = GetParam();
    const char* result = pattern_substitute(c.subject, c.pattern, c.replacement);
    // No match, a missing group and a pattern that does not compile all end in null, so a row
    // cannot tell these causes apart.
    if (c.result == nullptr) {
        EXPECT_EQ(result, nullptr);
    } else {
        EXPECT_STREQ(result, c.result);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Replacements, PatternSubstituteTable, testing::Values(
    SubstituteCase{"/opt/vora/bin/manager", "\\(.*\\)/.*", "\\1/VORA_FILE", "/opt/vora/bin/VORA_FILE"},
    SubstituteCase{"x abc y", "b", "[&&]", "x a[bb]c y"},
    SubstituteCase{"one two", "\\(o\\)\\(n\\)", "\\2\\1", "noe two"},   // first match only
    SubstituteCase{"a-b", "-", "\\n\\r\\t\\\\", "a\n\r\t\\b"},
    SubstituteCase{"a-b", "-", "\\x\\0\\&", "a\\x\\0\\&b"},            // other escapes stay
    SubstituteCase{"a-b", "-", "end\\", "aend\\b"},
    SubstituteCase{"say hello world", "\\(hello\\) \\(world\\)", "\\U\\1 \\E\\2", "say HELLO world"},
    SubstituteCase{"SAY HELLO", "H\\(ELLO\\)", "\\L&-\\1", "SAY hello-ello"},
    SubstituteCase{"name", "\\(n\\)\\(ame\\)", "\\u\\1\\2", "Name"},
    SubstituteCase{"NAME", "\\(N\\)\\(AME\\)", "\\l&", "nAME"},
    SubstituteCase{"ab", "\\(a\\)\\(b\\)", "\\u\\2x\\1", "Bxa"},        // \u covers one text
    SubstituteCase{"ab", "\\(a\\)", "\\Uz\\1", "zAb"},                   // plain text never converted
    SubstituteCase{"ab", "\\(a\\)", "\\2", nullptr},                     // missing group
    SubstituteCase{"ab", "a", "\\1", nullptr},
    SubstituteCase{"ab", "x", "y", nullptr},                             // no match
    SubstituteCase{"ab", "\\(", "y", nullptr}));                         // does not compile
// clang-format on

TEST(PatternSubstitute, ResultOf2046FitsAnd2047Fails) {
    // The longest result is 2046 characters. The two characters "<>" are replaced, so 2040 + 6
    // just fits and 2040 + 7 does not.
    std::string subject(2040, 'a');
    subject += "<>";
    const char* fits = pattern_substitute(subject.c_str(), "<>", "123456"); // 2040 + 6
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(std::strlen(fits), 2046u);
    EXPECT_EQ(pattern_substitute(subject.c_str(), "<>", "1234567"), nullptr);

    // The match is the entire subject here, so the length of the result equals that of the
    // replacement.
    std::string long_replacement(2046, 'r');
    EXPECT_NE(pattern_substitute("<>", "<>", long_replacement.c_str()), nullptr);
    EXPECT_EQ(pattern_substitute("<>", "<>", (long_replacement + "r").c_str()), nullptr);
    // The replacement is written with four characters but expands to 2 * 1100 = 2200, which shows
    // that the limit applies to the expanded text.
    std::string long_group(1100, 'g');
    EXPECT_EQ(pattern_substitute(long_group.c_str(), "^\\(.*\\)$", "\\1\\1"), nullptr);
}

struct StripCase {
    const char* line;
    const char* stripped;
};

// Exactly one line end goes: a newline, a carriage return, or the pair in this order. In "a\n\r"
// the last two bytes are no such pair, so only the carriage return is removed and the newline
// stays.
TEST(StripLineEnd, RemovesOneLineEnd) {
    const StripCase cases[] = {{"a\n", "a"},     {"a\r\n", "a"},   {"a\r", "a"},
                               {"a\n\n", "a\n"}, {"a\r\r", "a\r"}, {"a\n\r", "a\n"},
                               {"\n", ""},       {"", ""},         {"a", "a"}};
    for (const StripCase& c : cases) {
        std::string line = c.line;
        // The text is shortened in place by an earlier zero byte. The std::string keeps its old
        // size, which is why the comparison goes through c_str().
        strip_line_end(line.data());
        EXPECT_STREQ(line.c_str(), c.stripped) << "line \"" << c.line << "\"";
    }
    strip_line_end(nullptr);
}

struct PiecesCase {
    std::string text;
    std::vector<std::string> pieces; // as fgets into a buffer of 5 bytes gives them
};

// A buffer of 5 bytes holds four characters and the zero. "abcd\n" therefore gives "abcd" and then
// the newline alone, which is stripped to an empty piece. In "a\0b\nc" the first read takes four
// bytes, but the piece ends at the zero, so b is lost. That text is built with its length, because
// a plain literal would end at the zero.
TEST(LinePieces, AreTheLinesAReaderWithASmallBufferGets) {
    const PiecesCase cases[] = {
        {"", {}},
        {"ab\ncd", {"ab", "cd"}},
        {"abcd\n", {"abcd", ""}}, // the line end comes as a piece of its own
        {"abcdefghij\n", {"abcd", "efgh", "ij"}},
        {"ab\r\n\r\n", {"ab", ""}},
        {"abc\rdef", {"abc", "def"}}, // a piece ending in a carriage return loses it
        {std::string("a\0b\nc", 5), {"a", "c"}},
    };
    for (const PiecesCase& c : cases)
        EXPECT_EQ(line_pieces(c.text, 5), c.pieces) << "text \"" << c.text << "\"";
}

} // namespace

TEST(PatternLimits, RunsOfRepetitionsEndInsteadOfBacktrackingForEver) {
    // Each star gives back one character at a time to the next: without a bound on the steps
    // this takes time exponential in the number of stars (hours for twelve).
    std::string stars;
    for (int i = 0; i < 12; ++i)
        stars += "[a-z]*";
    std::string subject(40, 'a');
    // The subject has no X, so null is the right answer with or without the bound. What is tested
    // is that the call returns in reasonable time.
    EXPECT_EQ(pattern_match(subject.c_str(), (stars + "X").c_str()), nullptr);
    // The first star takes all 40 letters, the others match nothing and X follows at once, so this
    // match needs hardly any steps.
    EXPECT_NE(pattern_match((subject + "X").c_str(), (stars + "X").c_str()), nullptr)
        << "a match that exists is still found";
}

TEST(PatternLimits, LongRepetitionsCountTowardsTheBound) {
    // Found by fuzzing: every step of the backtracking also rescanned the run of letters, so
    // the bound on steps still let one match take seconds.
    const std::string pattern = "[a-z]*[a-z]*[a-z]*.*[a-z]*[a]*[a-z]*[a-z]*[a-z]*X";
    // Even 25 letters are enough, since nine repetitions can share them out in a great many ways.
    const std::string subject(25, 'a');
    EXPECT_EQ(pattern_match(subject.c_str(), pattern.c_str()), nullptr);
    // Here ".*" also takes the X and has to give it back once before the last element can match.
    EXPECT_NE(pattern_match((subject + "X").c_str(), pattern.c_str()), nullptr);
    EXPECT_STREQ(pattern_substitute("abcX", "[a-z]*X", "<&>"), "<abcX>");
}
