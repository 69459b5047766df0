// open_server with a preferred member: that member alone for the first wait, then every member
// side by side, unless it is the only one or the total wait has no limit.
#include "client/connection.h"
#include "client/net_error.h"
#include "fake_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

enum class Member { Refuses, Accepts, Unreachable }; // Unreachable: attempts never complete

// Opens the listening end of one member, kept alive in `ends` for one case.
int open_port(Member m, std::vector<std::shared_ptr<void>>& ends) {
    auto keep = [&ends](auto end) {
        ends.push_back(end);
        return end->port;
    };
    switch (m) {
    case Member::Refuses:
        return keep(std::make_shared<RefusingPort>());
    case Member::Accepts:
        return keep(std::make_shared<FakePeer>(std::vector<PeerStep>{}, false));
    case Member::Unreachable:
        return keep(std::make_shared<FullBacklogPort>());
    }
    return 0;
}

// Member 0 is the preferred one.
struct Case {
    const char* name;
    std::vector<Member> members;
    double first_wait;
    double total_wait;
    int chosen;         // -1: no connection
    int error;          // the last error after a failed open
    double min_seconds; // the open takes at least this long, and less than 5 s
};

} // namespace

TEST(OpenServer, PreferredMemberAloneThenTheOthers) {
    using enum Member;
    const Case cases[] = {
        {"refused, then all", {Refuses, Accepts}, 5, 5, 1, 0, 0},
        {"no answer in time, then all", {Unreachable, Accepts}, .5, 5, 1, 0, .45},
        {"the only member: one wait", {Unreachable}, .5, 8, -1, kNetErrTimeout, .45},
        {"no total limit: no second round", {Refuses, Accepts}, 5, -1, -1, kNetErrConnect, 0},
        {"then the total runs out", {Unreachable, Refuses}, .3, 1, -1, kNetErrTimeout, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<void>> ends;
        ServerEntry e;
        for (Member m : c.members)
            e.members[e.member_count++] = ServerMember{"127.0.0.1", open_port(m, ends)};
        int chosen = 0;
        net_take_error();
        auto start = std::chrono::steady_clock::now();
        Connection* conn = open_server(&e, 0, c.first_wait, c.total_wait, &chosen);
        double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int error = net_take_error();
        EXPECT_EQ(conn != nullptr, c.chosen >= 0);
        EXPECT_EQ(chosen, c.chosen >= 0 ? c.chosen : 0);
        EXPECT_EQ(error, conn ? kNetOk : c.error);
        EXPECT_GE(took, c.min_seconds);
        EXPECT_LT(took, 5.0);
        conn_close(conn);
    }
}
