// Our matcher against the C library's POSIX basic regular expressions, on generated patterns
// that end in "$" or ".*": there the leftmost-longest match and the leftmost-greedy one agree.
#include "client/pattern.h"

#include <gtest/gtest.h>

#include <regex.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The group count tells both matchers how many captured texts to report.
struct Generated {
    std::string text;
    int groups = 0;
};

// Builds random patterns and subjects from one seeded engine, so the order of calls determines
// what comes out. During a pattern, closed_ holds the numbers of the groups already closed, the
// only ones a back-reference may name.
class PatternGenerator {
  public:
    explicit PatternGenerator(unsigned seed) : random_(seed) {}

    Generated pattern() {
        Generated g;
        closed_.clear();
        if (pick(2))
            g.text += '^';
        // One to four top-level elements; groups add nested ones.
        int elements = 1 + pick(4);
        for (int i = 0; i < elements; ++i)
            element(g, 0);
        g.text += pick(2) ? "$" : ".*";
        return g;
    }

    // Zero to eight letters from the same small alphabet the atoms use, so that matches are
    // frequent and the empty subject occurs too.
    std::string subject() {
        std::string s;
        int length = pick(9);
        for (int i = 0; i < length; ++i)
            s += "abc"[pick(3)];
        return s;
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Appends a group, a back-reference or a repeated atom. When a group would nest too deep or be
    // the tenth, or no group is closed yet, the choice falls through to an atom. Only atoms are
    // repeated.
    void element(Generated& g, int depth) {
        int kind = pick(10);
        if (kind == 0 && depth < 2 && g.groups < 9) {
            // Numbers follow the opening parentheses, as in the pattern syntax, but a group enters
            // closed_ only after its closing one. In \(a\(b\)\) group 2 is therefore added before
            // group 1, and no group can refer to itself.
            int n = ++g.groups;
            g.text += "\\(";
            int inner = 1 + pick(2);
            for (int i = 0; i < inner; ++i)
                element(g, depth + 1);
            g.text += "\\)";
            closed_.push_back(n);
            return;
        }
        if (kind == 1 && !closed_.empty()) {
            // Repeated back-references are left out: the C library gets some of them wrong
            // (a repeated reference to an empty group takes text the group cannot match).
            g.text += "\\" + std::to_string(closed_[pick(static_cast<int>(closed_.size()))]);
            return;
        }
        static const char* const atoms[] = {"a", "b", "c", ".", "[ab]", "[^a]", "[a-b]", "[]c]"};
        g.text += atoms[pick(8)];
        repetition(g);
    }

    // Of six equal chances two give a star, three a counted form, and the last leaves the atom
    // single.
    void repetition(Generated& g) {
        switch (pick(6)) {
        case 0:
        case 1:
            g.text += '*';
            break;
        case 2:
            g.text += "\\{" + std::to_string(pick(3)) + "\\}";
            break;
        case 3:
            g.text += "\\{" + std::to_string(pick(3)) + ",\\}";
            break;
        case 4: {
            // The upper bound is the lower plus 0 to 2, so it is never the smaller: 2 and 2 give
            // \{2,4\}. A range of \{0,0\} is possible as well.
            int lo = pick(3);
            g.text += "\\{" + std::to_string(lo) + "," + std::to_string(lo + pick(3)) + "\\}";
            break;
        }
        default:
            break;
        }
    }

    std::mt19937 random_;
    std::vector<int> closed_;
};

// The common form both matchers' results are brought into, so the test can compare them field by
// field.
struct PosixResult {
    bool matched = false;
    std::string whole;
    std::size_t start = 0;
    std::vector<std::string> groups;
};

PosixResult posix_match(const regex_t& re, const std::string& subject, int groups) {
    PosixResult r;
    // Slot 0 is the whole match, so group k sits at index k and one extra slot is needed.
    std::vector<regmatch_t> m(static_cast<std::size_t>(groups) + 1);
    if (regexec(&re, subject.c_str(), m.size(), m.data(), 0) != 0)
        return r;
    r.matched = true;
    r.start = static_cast<std::size_t>(m[0].rm_so);
    r.whole = subject.substr(r.start, static_cast<std::size_t>(m[0].rm_eo - m[0].rm_so));
    for (int k = 1; k <= groups; ++k) {
        const regmatch_t& g = m[static_cast<std::size_t>(k)];
        // regexec marks a group that took no part with -1, which becomes an empty text here.
        r.groups.push_back(g.rm_so < 0
                               ? ""
                               : subject.substr(static_cast<std::size_t>(g.rm_so),
                                                static_cast<std::size_t>(g.rm_eo - g.rm_so)));
    }
    return r;
}

PosixResult our_match(const std::string& pattern, const std::string& subject, int groups) {
    PosixResult r;
    const char* whole = nullptr;
    // The call takes nine text slots whatever the pattern holds; only the first `groups` of them
    // are read afterwards.
    std::vector<const char*> texts(9, nullptr);
    const char* end =
        pattern_match(subject.c_str(), pattern.c_str(), &whole, &texts[0], &texts[1], &texts[2],
                      &texts[3], &texts[4], &texts[5], &texts[6], &texts[7], &texts[8]);
    if (end == nullptr)
        return r;
    r.matched = true;
    r.whole = whole;
    // The matcher returns the end of the match, so the start is found by going back its length.
    // For ab$ on "cab" the end is at 3 and the text has 2 characters, which gives 1.
    r.start = static_cast<std::size_t>(end - subject.c_str()) - r.whole.size();
    for (int k = 0; k < groups; ++k)
        r.groups.push_back(texts[static_cast<std::size_t>(k)]);
    return r;
}

TEST(PatternAgainstPosix, GeneratedPatternsAgreeWithRegexec) {
    // A fixed seed makes a failing pattern come up again on the next run.
    PatternGenerator generator(20240611);
    int compared = 0;
    int matched = 0;
    for (int p = 0; p < 3000; ++p) {
        Generated g = generator.pattern();
        regex_t re;
        // Flags of 0 select the basic syntax, in which groups and counts are written with
        // backslashes.
        ASSERT_EQ(regcomp(&re, g.text.c_str(), 0), 0) << g.text;
        for (int s = 0; s < 12; ++s) {
            std::string subject = generator.subject();
            PosixResult theirs = posix_match(re, subject, g.groups);
            PosixResult ours = our_match(g.text, subject, g.groups);
            ++compared;
            matched += theirs.matched;
            ASSERT_EQ(ours.matched, theirs.matched) << g.text << " on \"" << subject << "\"";
            // Both agree that there is no match, so there are no positions or texts to compare.
            if (!ours.matched)
                continue;
            ASSERT_EQ(ours.start, theirs.start) << g.text << " on \"" << subject << "\"";
            ASSERT_EQ(ours.whole, theirs.whole) << g.text << " on \"" << subject << "\"";
            ASSERT_EQ(ours.groups, theirs.groups) << g.text << " on \"" << subject << "\"";
        }
        regfree(&re);
    }
    // The generator is only useful when both outcomes occur often.
    EXPECT_GT(matched, compared / 10);
    // With 3000 patterns on 12 subjects each, 36000 pairs are compared, so the matches must number
    // more than 3600 and fewer than 32400.
    EXPECT_LT(matched, compared * 9 / 10);
}

} // namespace
