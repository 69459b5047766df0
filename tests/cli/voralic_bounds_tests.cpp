// voralic against servers that misbehave: each run ends within its bound, with exit code 4 and
// a message that says which bound the server passed, on standard error and in --json, and its
// memory stays small.
#include "memory_bound.h"
#include "misbehaving_peer.h"
#include "ravodu_process.h"
#include "voralic_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>

namespace {

using Json = nlohmann::json;

constexpr long kMemoryBoundKb = MemoryBoundKb(256 * 1024);

struct BoundCase {
    Misbehaviour how;
    const char* command;
    const char* failed_line; // the request that failed
    const char* reason;      // how the message says why
    double at_least;         // seconds
    double at_most;
};

const BoundCase kCases[] = {
    {Misbehaviour::Drip, "jobs", "Server run list request failed",
     "The server did not finish its reply within 30 seconds.", kExchangeDeadline,
     kExchangeDeadline},
    {Misbehaviour::Drip, "info", "Server info request failed",
     "The server did not finish its reply within 30 seconds.", kExchangeDeadline,
     kExchangeDeadline},
    {Misbehaviour::Flood, "jobs", "Server run list request failed",
     "The server sent more than 200,000 jobs.", 0, kExchangeDeadline},
    {Misbehaviour::Flood, "info", "Server info request failed",
     "The server sent more than 100,000 lines.", 0, kExchangeDeadline},
    {Misbehaviour::Flood, "vendors", "Server vendor list request failed",
     "The server sent more than 100,000 lines.", 0, kExchangeDeadline},
    {Misbehaviour::Stall, "jobs", "Server run list request failed",
     "The server did not answer within 10 seconds.", kFirstByteWait, kFirstByteWait},
    {Misbehaviour::Stall, "info", "Server info request failed",
     "The server did not answer within 10 seconds.", kFirstByteWait, kFirstByteWait},
    {Misbehaviour::Huge, "jobs", "Server run list request failed",
     "The server announced a message of 4,294,967,295 bytes; at most 128 are taken.", 0, 0},
    {Misbehaviour::Huge, "summary", "Server summary list request failed",
     "The server announced a message of 4,294,967,295 bytes; at most 256 are taken.", 0, 0},
};

std::string name_of(const BoundCase& c) {
    return std::string(misbehaviour_name(c.how)) + " " + c.command;
}

VoralicRun run_case(const BoundCase& c, const std::string& dir) {
    MisbehavingPeer peer(c.how);
    // Killed past twice the bound: the old client took 13 GB in 30 s.
    return run_voralic({"--json", "--server", peer.server_text(), c.command}, dir,
                       {{"HOME", dir}, {"VORA_FILE", dir + "/VORA_FILE"}}, 2 * kMemoryBoundKb);
}

// What one run must show; a case that fails leaves the others to be judged.
void check(const BoundCase& c, const VoralicRun& run) {
    SCOPED_TRACE(name_of(c) + ": exit " + std::to_string(run.status) + " after " +
                 std::to_string(run.seconds) + " s, " + std::to_string(run.peak_rss_kb) +
                 " kB, standard error: " + run.err.substr(0, 400));
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, std::string("SERVER ERROR\n") + c.failed_line + "\n" + c.reason + "\n");
    EXPECT_GE(run.seconds, c.at_least - kEarlyMargin);
    EXPECT_LE(run.seconds, c.at_most + kLateMargin);
    EXPECT_LT(run.peak_rss_kb, kMemoryBoundKb);
    Json doc = Json::parse(run.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << run.out.substr(0, 400);
    EXPECT_EQ(doc["exit_code"], 4);
    EXPECT_EQ(doc["error"]["lines"], Json::array({c.failed_line, c.reason}));
}

// All cases side by side, so the suite waits about the longest bound once.
TEST(VoralicBounds, EachMisbehavingServerEndsWithinItsBoundWithItsMessage) {
    std::vector<std::string> dirs;
    std::vector<std::future<VoralicRun>> runs;
    for (const BoundCase& c : kCases) {
        dirs.push_back(make_temp_dir());
        ASSERT_FALSE(dirs.back().empty());
        runs.push_back(std::async(std::launch::async, run_case, std::cref(c), dirs.back()));
    }
    for (size_t i = 0; i < std::size(kCases); ++i)
        check(kCases[i], runs[i].get());
}

} // namespace
