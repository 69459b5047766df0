// The exchange engine, which the exporter samples servers with, against servers that misbehave:
// every list exchange ends within the bounds with the bound it passed and counts as incomplete,
// and the memory stays small.
#include "client/list_exchanges.h"
#include "client/net_error.h"
#include "fake_peer.h"
#include "memory_bound.h"
#include "misbehaving_peer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMemoryBoundKb = MemoryBoundKb(256 * 1024);

long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct EngineCase {
    Misbehaviour how;
    int end_error;
    ReplyBreach breach;
    double at_least; // seconds from the start of the run
    double at_most;
};

const EngineCase kCases[] = {
    {Misbehaviour::Drip, kNetErrDeadline, ReplyBreach::Deadline, kExchangeDeadline,
     kExchangeDeadline},
    {Misbehaviour::Flood, kNetErrTooMuch, ReplyBreach::Jobs, 0, kExchangeDeadline},
    {Misbehaviour::Stall, kNetErrTimeout, ReplyBreach::NoAnswer, kFirstByteWait, kFirstByteWait},
    {Misbehaviour::Huge, kNetErrTooLong, ReplyBreach::LongMessage, 0, 0},
};

// All side by side in one run, as the exporter samples its servers.
TEST(EngineBounds, EachMisbehavingServerEndsItsListAtItsBound) {
    std::vector<std::unique_ptr<MisbehavingPeer>> peers;
    std::vector<ServerEntry> entries;
    for (const EngineCase& c : kCases) {
        peers.push_back(std::make_unique<MisbehavingPeer>(c.how));
        ServerEntry e;
        e.member_count = 1;
        e.members[0] = ServerMember{"127.0.0.1", peers.back()->port()};
        entries.push_back(e);
    }
    std::vector<std::vector<JobRecord>> jobs(std::size(kCases));
    std::vector<Exchange> xs;
    for (size_t i = 0; i < std::size(kCases); ++i)
        xs.push_back(job_list_exchange(&entries[i], false, jobs[i]));
    const Clock::time_point start = Clock::now();
    // A run the bounds do not end stops at twice the deadline or past twice the memory bound:
    // the old engine kept every record of an endless list.
    run_exchanges(xs, ExchangeWaits{},
                  start + std::chrono::seconds(2 * static_cast<int>(kExchangeDeadline)),
                  [](const std::vector<Exchange>&) { return peak_rss_kb() > 2 * kMemoryBoundKb; });
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const EngineCase& c = kCases[i];
        const Exchange& x = xs[i];
        SCOPED_TRACE(misbehaviour_name(c.how));
        ASSERT_TRUE(x.finished);
        EXPECT_EQ(x.end_error, c.end_error);
        EXPECT_EQ(x.bound.breach, c.breach) << reply_end_text(x.bound);
        EXPECT_FALSE(list_complete(x));
        const double seconds = std::chrono::duration<double>(x.ended - start).count();
        EXPECT_GE(seconds, c.at_least - kEarlyMargin);
        EXPECT_LE(seconds, c.at_most + kLateMargin);
    }
    EXPECT_LT(peak_rss_kb(), kMemoryBoundKb);
}

// Far below every bound: the list of a large site comes whole.
TEST(EngineBounds, ALargeSitesJobsListWhole) {
    FakePeer peer({{large_job_list(kLargeSiteJobs)}});
    ServerEntry e = peer.entry();
    std::vector<JobRecord> jobs;
    std::vector<Exchange> xs{job_list_exchange(&e, false, jobs)};
    run_exchanges(xs);
    EXPECT_TRUE(list_complete(xs[0]));
    EXPECT_EQ(xs[0].bound.breach, ReplyBreach::None);
    EXPECT_EQ(jobs.size(), kLargeSiteJobs);
}

} // namespace
