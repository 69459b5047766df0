// Long job lists are produced piece by piece as the peer reads them, from the list as it was
// when the peer asked.
#include "ravodu/replies.h"
#include "ravodu/server_data.h"

#include <gtest/gtest.h>

namespace {

constexpr size_t kRecordMessage = 4 + 78;

ServerData jobs(int count) {
    ServerData d;
    for (int i = 0; i < count; ++i)
        d.running.push_back(Job{"u", "h", static_cast<uint32_t>(i + 1), "p", "Mon Jan  5 09:07"});
    return d;
}

} // namespace

TEST(StreamedJobList, HeldAPieceAtATime) {
    ServerData d = jobs(10000);
    const unsigned char request[] = {105, 0};
    auto a = answer_request(d, std::nullopt, request, sizeof request);
    ASSERT_TRUE(a && a->more);
    EXPECT_TRUE(a->bytes.empty());
    std::vector<unsigned char> piece;
    size_t total = 0, pieces = 0, largest = 0;
    for (;;) {
        piece.clear();
        a->more(piece);
        if (piece.empty())
            break;
        ++pieces;
        total += piece.size();
        largest = std::max(largest, piece.size());
    }
    EXPECT_EQ(total, 10000 * kRecordMessage + 6);
    EXPECT_LE(largest, 64 * kRecordMessage + 6);
    EXPECT_GT(pieces, 100u);
}

TEST(StreamedJobList, AReaderKeepsTheListItAskedFor) {
    ServerData d = jobs(3);
    const unsigned char request[] = {105, 0};
    auto first = answer_request(d, std::nullopt, request, sizeof request);
    ASSERT_TRUE(first);
    erase_job(d, false, 0);
    auto second = answer_request(d, std::nullopt, request, sizeof request);
    ASSERT_TRUE(second);
    const std::vector<unsigned char> before = whole_reply(*first), after = whole_reply(*second);
    EXPECT_EQ(before.size(), 3 * kRecordMessage + 6);
    EXPECT_EQ(after.size(), 2 * kRecordMessage + 6);
    // The pid of the first record of each: 1, then 2.
    EXPECT_EQ(before[4 + 11], 1);
    EXPECT_EQ(after[4 + 11], 2);
}
