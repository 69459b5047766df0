// The program's window against a chosen server that misbehaves after answering the version
// probe: start-up ends within its budget with a box saying which bound the server passed, the
// window then appears, and the program's memory stays small.
#include "fake_peer.h"
#include "memory_bound.h"
#include "misbehaving_peer.h"
#include "tests/e2e/e2e_program.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMemoryBoundKb = MemoryBoundKb(512 * 1024);

struct WindowCase {
    Misbehaviour how;
    const char* reason; // the part of the box's text that says why
    double at_least;    // seconds from the launch to the box
    double at_most;
};

const WindowCase kCases[] = {
    {Misbehaviour::Drip, "The server did not finish its reply within 1", kStartupBudget,
     kStartupBudget},
    {Misbehaviour::Flood, "The server sent more than 100,000 lines.", 0, kStartupBudget},
    {Misbehaviour::Stall, "The server did not answer within 10 seconds.", kFirstByteWait,
     kFirstByteWait},
    {Misbehaviour::Huge,
     "The server announced a message of 4,294,967,295 bytes; at most 512 are taken.", 0, 0},
};

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// One start-up; a case that fails leaves the others to be judged.
void check(const WindowCase& c, int localhost_port) {
    SCOPED_TRACE(misbehaviour_name(c.how));
    MisbehavingPeer peer(c.how);
    E2eProgram app;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(
        app.launch(VORA_PROGRAM, {"VORA_LICENSE_SERVER=" + peer.server_text(),
                                  "VORA_LICENSE_SERVER_PORT=" + std::to_string(localhost_port),
                                  "VORA_FILE=/nonexistent/VORA_FILE"}));
    const int limit_ms = static_cast<int>((c.at_most + kLateMargin) * 1000);
    // Ends early past the memory bound: the old program took 11.5 GB in 45 s.
    app.waitFor(
        [&](const Json&) {
            return !app.shownBoxes().empty() || app.mainShown() || app.peakRssKb() > kMemoryBoundKb;
        },
        limit_ms);
    const double seconds = since(start);
    const std::vector<std::string> boxes = app.shownBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "after " << seconds << " s, main window shown "
                                << app.mainShown() << ", " << app.peakRssKb() << " kB";
    EXPECT_EQ(boxes[0].find("SERVER ERROR: Server info request failed\n"), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << boxes[0];
    EXPECT_GE(seconds, c.at_least - kEarlyMargin);
    EXPECT_LE(seconds, c.at_most + kLateMargin);
    EXPECT_TRUE(app.answerBox("SERVER ERROR"));
    EXPECT_TRUE(app.waitFor([&](const Json&) { return app.mainShown(); }, 15000));
    EXPECT_LT(app.peakRssKb(), kMemoryBoundKb);
    EXPECT_EQ(app.stop(), 0);
}

// One at a time: the boxes are found by their caption on the one display.
TEST(WindowBounds, StartUpEndsWithinItsBudgetWithTheBoundsMessage) {
    RefusingPort localhost; // the "localhost" item answers nothing
    for (const WindowCase& c : kCases)
        check(c, localhost.port);
}

} // namespace
