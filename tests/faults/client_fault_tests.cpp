// Every reply kind, cut, reset or corrupted at every byte and stalled at a few: the readers end,
// within their waits, and keep what came before the fault.
#include "fault_cases.h"

#include <gtest/gtest.h>

#include <future>
#include <iostream>

namespace {

// Above the time a close takes to be seen on a loaded machine, below the shortest wait (3.0 s):
// a reader that ran into a wait instead of seeing the close fails.
constexpr double kCloseSeen = 2.9;
// Added to a wait's bound for a stalled case, for a loaded machine.
constexpr double kSlack = 4.0;

struct Kinds : ::testing::Test {
    std::vector<ReplyKind> kinds = client_reply_kinds();
};

std::string where(const ReplyKind& k, const Fault& f) {
    return k.name + ", " + fault_name(f.type) + " at byte " + std::to_string(f.pos) +
           (f.type == FaultType::Corrupt ? " variant " + std::to_string(f.variant) : "");
}

void report(const ReplyKind& k, const char* fault, size_t cases) {
    std::cout << "[matrix] " << k.name << " x " << fault << ": " << cases << " cases\n";
}

} // namespace

TEST_F(Kinds, CleanRepliesAndCleanEndsAtEachMessage) {
    for (const ReplyKind& k : kinds) {
        Stream s = layout(k);
        ASSERT_EQ(k.after.size(), s.starts.size()) << k.name;
        for (size_t i = 0; i < s.starts.size(); ++i) {
            Results r = run_case(k, {FaultType::Cut, s.starts[i]}).results;
            EXPECT_EQ(r, k.after[i]) << k.name << " after " << i << " messages: " << show(r);
        }
    }
}

TEST_F(Kinds, CutAtEveryByteKeepsTheWholeMessagesBefore) {
    for (const ReplyKind& k : kinds) {
        Stream s = layout(k);
        const std::vector<Results>& ends = k.after;
        for (size_t pos = 0; pos <= s.bytes.size(); ++pos) {
            Fault f{FaultType::Cut, pos};
            Outcome o = run_case(k, f);
            EXPECT_EQ(o.results, ends[whole_messages_before(s, pos)]) << where(k, f);
            EXPECT_LT(o.seconds, kCloseSeen) << where(k, f);
        }
        report(k, "cut", s.bytes.size() + 1);
    }
}

TEST_F(Kinds, ResetAtEveryByteGivesOnlyWhatCameBefore) {
    for (const ReplyKind& k : kinds) {
        Stream s = layout(k);
        const std::vector<Results>& ends = k.after;
        for (size_t pos = 0; pos <= s.bytes.size(); ++pos) {
            Fault f{FaultType::Reset, pos};
            Outcome o = run_case(k, f);
            const Results& kept = ends[whole_messages_before(s, pos)];
            // A reset may take unread bytes with it, never add any; a single reply then fails.
            if (k.judge_corrupt)
                EXPECT_TRUE(o.results == kept || pos == s.bytes.size()) << where(k, f);
            else
                EXPECT_TRUE(is_prefix(o.results, kept)) << where(k, f) << show(o.results);
            EXPECT_LT(o.seconds, kCloseSeen) << where(k, f);
        }
        report(k, "reset", s.bytes.size() + 1);
    }
}

TEST_F(Kinds, CorruptionAtEveryByteNeverLosesTheMessagesBefore) {
    for (const ReplyKind& k : kinds) {
        Stream s = layout(k);
        const std::vector<Results>& ends = k.after;
        size_t cases = 0;
        for (size_t pos = 0; pos < s.bytes.size(); ++pos)
            for (int v = 0; v < kCorruptVariants; ++v) {
                Fault f{FaultType::Corrupt, pos, v};
                Outcome o = run_case(k, f);
                ++cases;
                if (k.judge_corrupt) {
                    EXPECT_EQ(k.judge_corrupt(pos, o.results), "")
                        << where(k, f) << show(o.results);
                } else {
                    const Results& kept = ends[whole_messages_before(s, pos)];
                    EXPECT_TRUE(is_prefix(kept, o.results)) << where(k, f) << show(o.results);
                    EXPECT_LT(o.results.size(), kMaxResults) << where(k, f);
                }
                EXPECT_LT(o.seconds, kCloseSeen) << where(k, f);
            }
        report(k, "corrupt", cases);
    }
}

// In the length prefix of a later message, in its payload, and at a message's first byte: the
// reader waits as long as the protocol says there (3 s for the rest of a prefix, 10 s for a
// first byte or the rest of a payload) and no longer. The waits run side by side, so the test
// costs about one payload wait.
TEST_F(Kinds, StallsEndWithinTheWaitsAndKeepWhatCameBefore) {
    struct Case {
        const ReplyKind* kind;
        Fault fault;
        Results kept;
        double bound;
        std::future<Outcome> outcome;
    };
    std::vector<Case> cases;
    for (const ReplyKind& k : kinds) {
        Stream s = layout(k);
        const std::vector<Results>& ends = k.after;
        size_t m = s.starts.size() >= 3 ? 1 : 0; // the second message when there is one
        size_t begin = s.starts[m], payload = (s.starts[m] + 4 + s.starts[m + 1]) / 2;
        for (size_t pos : {begin + 2, payload, begin}) {
            if (pos == 0 && &k != &kinds.back())
                continue; // nothing sent at all is one case: the version reply's
            Fault f{FaultType::Stall, pos};
            cases.push_back({&k, f, ends[whole_messages_before(s, pos)], wait_bound(s, pos), {}});
        }
    }
    for (Case& c : cases)
        c.outcome = std::async(std::launch::async, run_case, std::cref(*c.kind), c.fault);
    for (Case& c : cases) {
        Outcome o = c.outcome.get();
        EXPECT_EQ(o.results, c.kept) << where(*c.kind, c.fault);
        EXPECT_GE(o.seconds, c.bound - kWaitTolerance) << where(*c.kind, c.fault);
        EXPECT_LT(o.seconds, c.bound + kSlack) << where(*c.kind, c.fault);
        std::cout << "[matrix] " << where(*c.kind, c.fault) << ": ended after " << o.seconds
                  << " s (wait " << c.bound << " s)\n";
    }
}
