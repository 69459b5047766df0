/*
 * Runs the server as a separate process and drives it through the client's own request and read
 * functions, so both ends of the protocol are checked together. The fixture starts it on fixed
 * sample data with a job-end key, and a test that needs another setup starts its own. Requests go
 * out on fresh connections, and list replies are read one entry at a time until a read returns
 * something other than kReadOne. The command-line tests look at exit codes and at the files left
 * in a temporary directory.
 */
#include "client/connection.h"
#include "client/requests.h"
#include "client/wire.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The fixture starts the server with kKey; kOtherKey has the same length, so a refusal comes from
// its value and not its form.
constexpr const char* kKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr const char* kOtherKey = "ffffffffffffffffffffffffffffffff";

// Expected values below are tied to these lines: alice runs 4312, bob runs 10077, erin waits with
// 5120, and boss is an administrator who owns no job.
const char* kData = "HOST: localhost\n"
                    "VERSION: 1.22 stand-in\n"
                    "ADMIN: root boss\n"
                    "INFO: first line\n"
                    "INFO: second line\n"
                    "SUMMARY: cad 10 licenses\n"
                    "VENDOR: tessaly | Northwind | t.lic\n"
                    "PRODUCT: tessaly | cad | 31-dec-2026 | CAD modeller\n"
                    "DETAIL: tessaly | cad | Licenses: 10\n"
                    "DETAIL: tessaly | cad | Version: 2025.1\n"
                    "RUN: alice | ws-alice | 4312 | cad | Mon Jan  5 09:07\n"
                    "RUN: bob | ws-bob | 10077 | cad | Tue Feb 17 14:30\n"
                    "WAIT: erin | ws-erin | 5120 | cad | Fri May  1 10:00\n";

// Sets the client's key for one scope. The destructor clears the variable instead of restoring an
// earlier value, so two of these must not overlap.
struct ClientKey {
    explicit ClientKey(const char* hex) { setenv("VORA_JOB_END_KEY", hex, 1); }
    ~ClientKey() { unsetenv("VORA_JOB_END_KEY"); }
};

struct Ravodu : ::testing::Test {
    RavoduProcess server;
    void SetUp() override {
        // Cleared before the server starts, so that a key file named in the developer's
        // environment plays no part.
        unsetenv("VORA_JOB_END_KEY_FILE");
        ASSERT_TRUE(server.start(kData, {}, kKey));
    }
    Connection* conn() {
        ServerEntry e = server.entry();
        int chosen;
        return open_server(&e, -1, 5.0, 5.0, &chosen);
    }
    // Reads the whole list in the server's order. The result is also empty when the request could
    // not be sent.
    std::vector<uint32_t> pids(bool waiting = false) {
        Connection* c = conn();
        std::vector<uint32_t> out;
        if ((waiting ? request_wait_list(c) : request_run_list(c)) != kRequestSent)
            return out;
        JobRecord r;
        while (read_job_record(c, &r) == kReadOne)
            out.push_back(r.pid);
        return out;
    }
};

} // namespace

TEST_F(Ravodu, EveryRequestEndToEnd) {
    char text[512];
    EXPECT_GE(query_server_version(conn(), text, sizeof text), 1.22f);
    EXPECT_STREQ(text, "1.22 stand-in");

    Connection* c = conn();
    ASSERT_EQ(request_server_info(c), kRequestSent);
    std::vector<std::string> lines;
    while (read_info_line(c, text, sizeof text) == kReadOne)
        lines.emplace_back(text);
    EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second line"}));

    c = conn();
    ASSERT_EQ(request_license_summary(c, 0), kRequestSent);
    ASSERT_EQ(read_summary_text(c, text, sizeof text), kReadOne);
    EXPECT_STREQ(text, "cad 10 licenses\n");
    EXPECT_EQ(read_summary_text(c, text, sizeof text), kReadEnd);

    c = conn();
    ASSERT_EQ(request_vendor_list(c), kVendorListSent);
    lines.clear();
    while (read_vendor_line(c, text, sizeof text) == kReadOne)
        lines.emplace_back(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "tessaly 'Northwind' (t.lic)");
    EXPECT_EQ(lines[1], "   cad                              31-dec-2026   CAD modeller");

    char* items[kProductItemSlots];
    EXPECT_EQ(request_product_info(conn(), "tessaly", "cad", items), 0);
    // The array ends at a null entry, and the strings stay with the caller until
    // free_product_items.
    ASSERT_NE(items[0], nullptr);
    EXPECT_STREQ(items[0], "Licenses: 10");
    EXPECT_STREQ(items[1], "Version: 2025.1");
    EXPECT_EQ(items[2], nullptr);
    free_product_items(items);
    // An unknown product gives 1 with an empty array, so there is nothing to free after it.
    EXPECT_EQ(request_product_info(conn(), "tessaly", "none", items), 1);
    EXPECT_EQ(items[0], nullptr);

    c = conn();
    ASSERT_EQ(request_run_list(c), kRequestSent);
    JobRecord r;
    ASSERT_EQ(read_job_record(c, &r), kReadOne);
    EXPECT_STREQ(r.user, "alice");
    EXPECT_STREQ(r.host, "ws-alice");
    EXPECT_EQ(r.pid, 4312u);
    EXPECT_EQ(r.weekday, 1);
    EXPECT_EQ(r.day, 5);
    ASSERT_EQ(read_job_record(c, &r), kReadOne);
    EXPECT_EQ(r.pid, 10077u);
    EXPECT_EQ(read_job_record(c, &r), kReadEnd); // the end closes the connection
    EXPECT_EQ(pids(true), std::vector<uint32_t>{5120});
}

// The order matters, since the server's job list changes as jobs end: a refused request must leave
// 4312 in place for the later one that succeeds, and repeating that one then finds nothing.
TEST_F(Ravodu, EndingJobsChecksKeyAndUser) {
    {
        ClientKey wrong(kOtherKey);
        EXPECT_EQ(end_job(conn(), "alice", 4312, "ws-alice"), kEndJobDenied);
    }
    ClientKey key(kKey);
    EXPECT_EQ(end_job(conn(), "alice", 9999, "ws-alice"), kEndJobNotFound);
    // mallory neither owns the job nor is an administrator, so a correct key alone is not enough.
    EXPECT_EQ(end_job(conn(), "mallory", 4312, "ws-alice"), kEndJobDenied);
    EXPECT_EQ(end_job(conn(), "alice", 4312, "ws-alice"), kEndJobDone);
    EXPECT_EQ(end_job(conn(), "alice", 4312, "ws-alice"), kEndJobNotFound);
    // boss is on the ADMIN line and may end bob's job.
    EXPECT_EQ(end_job(conn(), "boss", 10077, "ws-bob"), kEndJobDone);
    EXPECT_EQ(pids(), std::vector<uint32_t>{});
    EXPECT_EQ(end_job(conn(), "erin", 5120, "ws-erin"), kEndJobDone);
    EXPECT_EQ(pids(true), std::vector<uint32_t>{});
}

TEST_F(Ravodu, LogsEachRequestNeverTheKeyAndStopsCleanly) {
    ClientKey key(kKey);
    end_job(conn(), "alice", 4312, "ws-alice");
    query_server_version(conn(), nullptr, 0);
    // Stopping first lets the log hold the final line as well.
    EXPECT_EQ(server.stop(), 0);
    std::string log = server.log();
    EXPECT_NE(log.find("started on 127.0.0.1"), std::string::npos) << log;
    EXPECT_NE(log.find("end job 4312@ws-alice by alice"), std::string::npos) << log;
    EXPECT_NE(log.find("127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("version 1.22"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find(kKey), std::string::npos);
}

// The client has a key here, but the server was started without one and must refuse even the job's
// own user.
TEST(RavoduNoKey, RefusesEveryEndJob) {
    unsetenv("VORA_JOB_END_KEY_FILE");
    RavoduProcess server;
    ASSERT_TRUE(server.start(kData));
    ClientKey key(kKey);
    ServerEntry e = server.entry();
    int chosen;
    EXPECT_EQ(end_job(open_server(&e, -1, 5, 5, &chosen), "alice", 4312, "ws-alice"),
              kEndJobDenied);
    EXPECT_NE(server.log().find("no job-end key configured"), std::string::npos);
}

// Faulty peers are closed and never keep the others waiting.
TEST(RavoduRobustness, BadPeersAreClosedAndOthersStillServed) {
    RavoduProcess server;
    ASSERT_TRUE(server.start(kData, {"--timeout", "2"}));
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        int fd = raw_connect(server.port);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    int garbage = raw_connect(server.port);
    // Length 2, then code 0x03e7, low byte first, which is the 999 the log names.
    unsigned char bad[] = {2, 0, 0, 0, 0xe7, 0x03};
    send(garbage, bad, sizeof bad, MSG_NOSIGNAL);
    int huge = raw_connect(server.port);
    // As a length prefix this is 4294967295, refused without a payload.
    unsigned char big[] = {0xff, 0xff, 0xff, 0xff};
    send(huge, big, sizeof big, MSG_NOSIGNAL);
    int partial = raw_connect(server.port);
    // Announces 10 payload bytes and sends one, so the server is left waiting until its 2 s
    // timeout.
    unsigned char half[] = {10, 0, 0, 0, 105};
    send(partial, half, sizeof half, MSG_NOSIGNAL);

    ServerEntry e = server.entry();
    int chosen;
    char text[64];
    EXPECT_GE(query_server_version(open_server(&e, -1, 5, 5, &chosen), text, sizeof text), 1.22f);
    EXPECT_TRUE(closed_within(garbage, 5000));
    EXPECT_TRUE(closed_within(huge, 5000));
    // These two wait for the 2 s timeout, so they get a longer limit than the peers whose bytes
    // are refused outright.
    EXPECT_TRUE(closed_within(partial, 8000));
    EXPECT_TRUE(closed_within(idle.front(), 8000));
    EXPECT_GE(query_server_version(open_server(&e, -1, 5, 5, &chosen), text, sizeof text), 1.22f);
    for (int fd : idle)
        close(fd);
    close(garbage);
    close(huge);
    close(partial);
    EXPECT_EQ(server.stop(), 0);
    std::string log = server.log();
    EXPECT_NE(log.find("refused request code 999"), std::string::npos) << log;
    EXPECT_NE(log.find("refused length 4294967295"), std::string::npos) << log;
    EXPECT_NE(log.find("timed out"), std::string::npos) << log;
}

TEST(RavoduCommandLine, InfoHelpFailStartAndBadOptions) {
    std::string dir = make_temp_dir();
    EXPECT_EQ(run_ravodu(dir, {"info"}), 0);
    std::ifstream in(dir + "/VORA_SERVER_INFO");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_TRUE(lines[4].starts_with("HOSTNAME: "));
    EXPECT_TRUE(lines[5].starts_with("HOSTID: "));
    EXPECT_EQ(run_ravodu(dir, {"--help"}), 0);
    // Exit codes: 1 when the server cannot start, 2 for a bad command line, such as a port above
    // 65535.
    EXPECT_EQ(run_ravodu(dir, {"--fail-start"}), 1);
    EXPECT_EQ(run_ravodu(dir, {"--port", "70000"}), 2);
    EXPECT_EQ(run_ravodu(dir, {"--bogus"}), 2);
    EXPECT_EQ(run_ravodu(dir, {"--data", dir + "/missing"}), 1);
    std::filesystem::remove_all(dir);
}

// Started through a link, as the packaged service runs it from its installation, it looks for
// its license beside the link, not beside the program the link names.
TEST(RavoduCommandLine, LooksForItsLicenseBesideTheLinkItWasStartedBy) {
    std::string dir = make_temp_dir();
    // The target is made absolute because a relative one would be resolved from the link's
    // directory.
    std::filesystem::create_symlink(std::filesystem::absolute(RAVODU_EXE), dir + "/RAVODU.EXE");
    EXPECT_EQ(run_ravodu(dir, {}, dir + "/RAVODU.EXE"), 1) << "no license beside the link";
    std::ifstream log(dir + "/ravodu.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(dir + "/server_data"), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

// Times start() itself, so it has to return only once the server is up; 1400 ms leaves 100 ms of
// slack under the 1.5 s delay.
TEST(RavoduCommandLine, StartDelayPostponesListening) {
    RavoduProcess server;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.start(kData, {"--start-delay", "1.5"}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
}
