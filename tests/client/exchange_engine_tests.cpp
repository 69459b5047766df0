// The exchange engine against fake peers: reply streams, their ends and their waits, many
// exchanges side by side and the run's own deadline.
#include "client/exchange_engine.h"
#include "client/net_error.h"
#include "fake_peer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace std::chrono_literals;

const ExchangeWaits kShort{2.0, 400, 400, 400};

std::vector<unsigned char> message(unsigned char tag, size_t size) {
    return std::vector<unsigned char>(size, tag);
}

// An exchange that keeps each reply and wants `wanted` of them.
Exchange collecting(const ServerEntry* entry, std::vector<std::vector<unsigned char>>& got,
                    size_t wanted = 100) {
    Exchange x;
    x.entry = entry;
    x.request = code_request(112);
    x.capacity = 64;
    x.on_reply = [&got, wanted](const unsigned char* p, size_t n) {
        got.emplace_back(p, p + n);
        return got.size() < wanted;
    };
    return x;
}

TEST(ExchangeEngine, ReplyStreamsAndHowTheyEnd) {
    struct Case {
        const char* name;
        std::vector<PeerStep> script;
        size_t wanted;
        std::vector<size_t> sizes; // of the replies handed over
        int end_error;
    } cases[] = {
        {"the handler has enough",
         {{framed(message(1, 3))}, {framed(message(2, 64))}, {framed(message(3, 5))}},
         2,
         {3, 64},
         kNetOk},
        {"the peer closes",
         {{framed(message(1, 3))}, {framed(message(2, 1))}},
         100,
         {3, 1},
         kNetErrClosed},
        {"an empty message, then the close", {{framed({})}}, 100, {0}, kNetErrClosed},
        {"longer than the capacity", {{framed(message(1, 65))}}, 100, {}, kNetErrTooLong},
        {"half a prefix, then silence", {{{5, 0}, 2000ms, true}}, 100, {}, kNetErrTooLong},
        {"no reply at all", {{{}, 2000ms, true}}, 100, {}, kNetErrTimeout},
        {"a payload cut short", {{{10, 0, 0, 0, 1, 2}, 2000ms, true}}, 100, {}, kNetErrRecv},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePeer peer(c.script);
        ServerEntry e = peer.entry();
        std::vector<std::vector<unsigned char>> got;
        std::vector<Exchange> xs{collecting(&e, got, c.wanted)};
        run_exchanges(xs, kShort);
        EXPECT_TRUE(xs[0].finished);
        EXPECT_TRUE(xs[0].opened);
        EXPECT_TRUE(xs[0].sent);
        EXPECT_EQ(xs[0].end_error, c.end_error);
        std::vector<size_t> sizes;
        for (const auto& g : got)
            sizes.push_back(g.size());
        EXPECT_EQ(sizes, c.sizes);
        peer.join();
        EXPECT_EQ(peer.request, (std::vector<unsigned char>{112, 0}));
    }
}

// Five silent servers cost one first-byte wait together: the answering one is not held up,
// and the run ends once their one wait is over, not five waits later.
TEST(ExchangeEngine, SilentServersWaitSideBySide) {
    std::vector<std::unique_ptr<SilentPort>> silent(5);
    std::vector<ServerEntry> entries;
    for (auto& s : silent) {
        s = std::make_unique<SilentPort>();
        ServerEntry e;
        e.member_count = 1;
        e.members[0] = {"127.0.0.1", s->port};
        entries.push_back(e);
    }
    FakePeer answering({{framed(message(7, 4))}});
    entries.push_back(answering.entry());
    std::vector<std::vector<std::vector<unsigned char>>> got(entries.size());
    std::vector<Exchange> xs;
    for (size_t i = 0; i < entries.size(); ++i)
        xs.push_back(collecting(&entries[i], got[i], 1));
    auto start = ExchangeClock::now();
    run_exchanges(xs, ExchangeWaits{2.0, 1500, 400, 400});
    double seconds = std::chrono::duration<double>(ExchangeClock::now() - start).count();
    for (size_t i = 0; i < silent.size(); ++i)
        EXPECT_EQ(xs[i].end_error, kNetErrTimeout) << i;
    EXPECT_EQ(xs.back().end_error, kNetOk);
    EXPECT_EQ(got.back().size(), 1u);
    EXPECT_LT(seconds, 5 * 1.5); // one after another they would take 7.5 s
}

TEST(ExchangeEngine, TheDeadlineLeavesTheRestUnfinished) {
    SilentPort silent;
    RefusingPort refusing;
    ServerEntry quiet, refused, none;
    quiet.member_count = refused.member_count = 1;
    quiet.members[0] = {"127.0.0.1", silent.port};
    refused.members[0] = {"127.0.0.1", refusing.port};
    std::vector<std::vector<unsigned char>> a, b, c;
    std::vector<Exchange> xs{collecting(&quiet, a), collecting(&refused, b), collecting(&none, c)};
    run_exchanges(xs, ExchangeWaits{}, ExchangeClock::now() + 300ms);
    EXPECT_FALSE(xs[0].finished);
    EXPECT_TRUE(xs[0].opened);
    EXPECT_TRUE(xs[1].finished);
    EXPECT_FALSE(xs[1].opened);
    // As open_server leaves it: the failed attempt, then nothing left to wait for.
    EXPECT_EQ(xs[1].open_error, kNetErrBadConn);
    EXPECT_TRUE(xs[2].finished);
    EXPECT_FALSE(xs[2].opened);
}

} // namespace
