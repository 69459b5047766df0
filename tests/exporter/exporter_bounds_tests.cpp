// The exporter against license servers gone wrong: each scrape and each probe ends within the
// scrape's time-out with the server counted as not answering in full, and the exporter stays
// small, however long or large the server's reply would be.
#include "exporter_process.h"
#include "memory_bound.h"
#include "misbehaving_peer.h"
#include "process_status.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr long kMemoryBoundKb = MemoryBoundKb(256 * 1024);
// Every time limit here derives from this: the exporter gets 5 s, an answer must come within 10 s,
// and the client waits up to 20 s for data.
constexpr int kScrapeSeconds = 5;

struct Scrape {
    int status = 0;
    std::string body;
    double seconds = 0;
};

Scrape fetch(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    // Longer than the 10 s the test allows, so a late answer is still received and measured rather
    // than lost as a missing one.
    client.set_read_timeout(4 * kScrapeSeconds, 0);
    const auto start = std::chrono::steady_clock::now();
    auto res = client.Get(path);
    Scrape s;
    // Taken before the result is looked at, so a failed request has a duration too; its status
    // stays 0.
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (res) {
        s.status = res->status;
        s.body = res->body;
    }
    return s;
}

// A fresh peer and exporter for each misbehaviour keep the peak memory of one case out of the
// next.
TEST(ExporterBounds, EachMisbehavingServerEndsTheScrapeInTimeAndSmall) {
    const std::filesystem::path dir = MakeTempFolder("vora-exporter-bounds-");
    for (Misbehaviour how :
         {Misbehaviour::Drip, Misbehaviour::Flood, Misbehaviour::Stall, Misbehaviour::Huge}) {
        SCOPED_TRACE(misbehaviour_name(how));
        MisbehavingPeer peer(how);
        ExporterProcess exporter;
        ASSERT_TRUE(exporter.start({"--scrape.timeout=" + std::to_string(kScrapeSeconds) + "s",
                                    "--server", peer.server_text()},
                                   dir.string()))
            << exporter.child.log();
        // The same peer is reached both ways: as the configured server through /metrics and as a
        // named target through /probe.
        for (const std::string& path :
             {std::string("/metrics"), "/probe?target=" + peer.server_text()}) {
            SCOPED_TRACE(path);
            Scrape s = fetch(exporter.port, path);
            ASSERT_EQ(s.status, 200) << "no answer within " << 4 * kScrapeSeconds << " s";
            EXPECT_NE(s.body.find("vora_probe_request_success{"), std::string::npos) << s.body;
            EXPECT_NE(s.body.find("} 0\n"), std::string::npos) << "a request counted as failed";
            EXPECT_LE(s.seconds, 2.0 * kScrapeSeconds);
        }
        // VmHWM is the highest resident size so far, so one reading after both requests covers
        // them, provided the exporter is still running.
        const long peak = ProcessStatusKb(exporter.child.program.pid, "VmHWM");
        // A reading of 0 would pass the upper bound without proving anything.
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kMemoryBoundKb) << "peak memory " << peak << " kB";
        ::testing::Test::RecordProperty(std::string("peak_kb_") + misbehaviour_name(how),
                                        std::to_string(peak));
    }
    std::filesystem::remove_all(dir);
}

} // namespace
