// Writing a record to a journald that has stopped taking them (stopped by a signal, so its
// queue fills) gives up after its limit instead of holding the change it records for ever.
// Runs in the container that scripts/with-system-systemd boots, as root.
#include "platform/run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

ProgramResult systemctl(const char* signal) {
    ProgramRun run;
    run.argv = {"systemctl", "kill", "--signal", signal, "systemd-journald.service"};
    run.timeout = std::chrono::seconds(30);
    return platform_run_program(run);
}

// Lets journald go on whatever way the test ends.
struct Resumed {
    ~Resumed() { systemctl("SIGCONT"); }
};

TEST(StalledJournal, AWriteGivesUpInsteadOfWaitingForEver) {
    if (!getenv("VORA_IN_BOOTED_SYSTEM"))
        GTEST_SKIP() << "run through scripts/with-system-systemd";
    // More datagrams than a Unix socket's queue holds (net.unix.max_dgram_qlen, 512 by default).
    const int count = 5000;
    ASSERT_EQ(systemctl("SIGSTOP").exit_status, 0);
    Resumed resumed;
    ProgramRun flood;
    flood.argv = {AUDIT_FLOOD, std::to_string(count)};
    // Generous for one write's limit; a write that blocks never ends.
    flood.timeout = std::chrono::seconds(120);
    ProgramResult r = platform_run_program(flood);
    ASSERT_FALSE(r.timed_out) << "a write to the stopped journal never returned";
    ASSERT_EQ(r.exit_status, 0) << r.output;
    int written = -1;
    ASSERT_EQ(std::sscanf(r.output.c_str(), "wrote %d of", &written), 1) << r.output;
    EXPECT_LT(written, count) << "the stopped journal took every record";
}

} // namespace
