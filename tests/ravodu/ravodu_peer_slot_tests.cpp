// RAVODU.EXE's peer slots: a peer that sends nothing is soon dropped, and idle peers, however
// many and however fast they come back, never keep a good client from its answer. The server
// runs with a small limit of open files, so that a few hundred connections take every slot.
#include "client/connection.h"
#include "client/requests.h"
#include "good_request.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* kData = "VERSION: 1.22 stand-in\n"
                    "RUN: alice | ws-alice | 4312 | cad | Mon Jan  5 09:07\n"
                    "RUN: bob | ws-bob | 10077 | cad | Tue Feb 17 14:30\n";

// The server's open files, and the slots they leave it (less its reserve of 16).
constexpr long kFewFiles = 64;
constexpr long kSomeFiles = 512;

// A connection that has sent the first byte of a request's length and no more: it is held for
// the whole request's wait, not the first bytes' one.
int begun_peer(int port) {
    int fd = raw_connect(port);
    const unsigned char first = 6;
    if (fd >= 0)
        send(fd, &first, 1, MSG_NOSIGNAL);
    return fd;
}

bool still_open(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

// A version request, or a run list read to its end, as the client layer makes them.
void close_all(const std::vector<int>& fds) {
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
}

bool wait_for(const std::function<bool()>& condition, std::chrono::seconds limit) {
    for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(20ms))
        if (condition())
            return true;
    return condition();
}

} // namespace

// The first bytes' wait is short, the whole request's long: silence alone is cut short.
TEST(RavoduPeerSlots, APeerThatSendsNothingIsDroppedLongBeforeOneThatHasBegun) {
    RavoduProcess server;
    ASSERT_TRUE(server.start(kData, {"--timeout", "120"}));
    int silent = raw_connect(server.port);
    int begun = begun_peer(server.port);
    ASSERT_GE(silent, 0);
    ASSERT_GE(begun, 0);
    EXPECT_TRUE(closed_within(silent, 60000)) << "the silent peer was held";
    EXPECT_TRUE(still_open(begun)) << "a begun request was cut before its wait";
    close_all({silent, begun});
    EXPECT_EQ(server.stop(), 0);
    EXPECT_NE(server.log().find("1 peers timed out before sending a byte"), std::string::npos)
        << server.log();
}

// More peers than slots, none of them ever ending its request: each new one takes the slot of
// the idlest, so the oldest go, the newest stay and a good client is answered at once.
TEST(RavoduPeerSlots, AGoodRequestIsAnsweredWhileEverySlotHoldsAnIdlePeer) {
    RavoduProcess server;
    server.open_file_limit = kFewFiles;
    ASSERT_TRUE(server.start(kData, {"--timeout", "120"}));
    std::vector<int> idle;
    for (int i = 0; i < 2 * kFewFiles; ++i) {
        idle.push_back(begun_peer(server.port));
        ASSERT_GE(idle.back(), 0);
    }
    EXPECT_TRUE(AnswersAGoodRequest(server.entry(), 0, 2, 5));
    EXPECT_TRUE(AnswersAGoodRequest(server.entry(), 1, 2, 5));
    EXPECT_TRUE(closed_within(idle.front(), 30000)) << "the idlest peer kept its slot";
    EXPECT_TRUE(still_open(idle.back())) << "the newest idle peer lost its slot";
    close_all(idle);
    EXPECT_EQ(server.stop(), 0);
    std::string log = server.log();
    EXPECT_NE(log.find("at most 48 peers at once"), std::string::npos) << log;
    EXPECT_NE(log.find("idlest peers closed to make room (48 slots)"), std::string::npos) << log;
}

// Another program keeps more connections than there are slots open, opening each again as the
// server closes it; good requests in between all succeed.
TEST(RavoduPeerSlots, ConnectionsReopenedAsTheyCloseNeverFailAGoodClient) {
    RavoduProcess server;
    server.open_file_limit = kSomeFiles;
    ASSERT_TRUE(server.start(kData, {"--timeout", "30"}));
    ReopenedIdlePeers others(server.port, static_cast<int>(kSomeFiles + kSomeFiles / 2), 500us);
    ASSERT_TRUE(
        wait_for([&] { return open_descriptors(server.process.pid) >= kSomeFiles - 16; }, 60s))
        << "the idle connections never took every slot";
    const long before = others.reopened();
    auto next = Clock::now();
    for (int i = 0; i < 40; ++i, next += 25ms) {
        std::this_thread::sleep_until(next);
        ASSERT_TRUE(AnswersAGoodRequest(server.entry(), i, 2, 5))
            << "request " << i << ", " << others.reopened() << " connections reopened";
    }
    EXPECT_GT(others.reopened(), before) << "no slot turned over while the good requests ran";
}
