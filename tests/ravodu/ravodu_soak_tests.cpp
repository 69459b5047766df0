// RAVODU.EXE under a stream of peers sending random bytes, for a bounded time, while a normal
// client keeps asking: every request of the client is answered and the server's memory stays
// bounded.
#include "client/connection.h"
#include "client/requests.h"
#include "client/wire.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// 32 hexadecimal digits, the form the server accepts; the test gives the same key to the server
// and to its own environment.
constexpr const char* kKey = "1f2e3d4c5b6a79880f1e2d3c4b5a6978";

// ask_everything checks against these very lines: the first INFO text, the number of INFO lines
// and the process ids 4312 and 5120. Change them together.
const char* kData = "HOST: localhost\n"
                    "VERSION: 1.22 stand-in\n"
                    "INFO: soak line one\n"
                    "INFO: soak line two\n"
                    "SUMMARY: cad 10 licenses\n"
                    "VENDOR: tessaly | Northwind | t.lic\n"
                    "PRODUCT: tessaly | cad | 31-dec-2026 | CAD modeller\n"
                    "DETAIL: tessaly | cad | Licenses: 10\n"
                    "RUN: alice | ws-alice | 4312 | cad | Mon Jan  5 09:07\n"
                    "WAIT: erin | ws-erin | 5120 | cad | Fri May  1 10:00\n";

constexpr auto kSoakTime = 12s;
constexpr int kNoiseThreads = 6;
// With a 12 s soak this gives a pace of 6 ms per thread, so six threads open about 1000
// connections a second and 12000 at most.
constexpr int kMaxConnectionsPerThread = 2000;
// Peers and requests are spread over the soak, so that closed connections waiting out their
// TIME_WAIT never use up the loopback's ports.
constexpr auto kNoisePace =
    std::chrono::duration_cast<std::chrono::microseconds>(kSoakTime) / kMaxConnectionsPerThread;
constexpr auto kNormalPace = 25ms;
// Six threads can thus hold up to 120 silent connections between them.
constexpr size_t kHeldPerThread = 20;

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro, while Clang answers through __has_feature. That question needs an #if of
// its own, because a compiler without __has_feature could not parse the call.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
// Generous: the server keeps no per-connection state after a close, so growth means a leak.
// The sanitizers' shadow memory and quarantine take far more.
constexpr long kGrowthLimitKb = kSanitized ? 512 * 1024 : 32 * 1024;
constexpr long kPeakLimitKb = kSanitized ? 1024 * 1024 : 128 * 1024;

// Reads one number from the process's status in /proc: for "VmRSS: 5120 kB" the stream skips the
// blanks and stops before the unit, giving 5120. The result is -1 when the process is gone or has
// no such field.
long status_kb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":")) {
            std::istringstream v(line.substr(field.size() + 1));
            long kb = -1;
            v >> kb;
            return kb;
        }
    return -1;
}

// Reads whatever comes until the server closes, at most `ms` in all.
void drain(int fd, int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    unsigned char b[4096];
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Polling in steps of 50 ms lets the deadline be checked between reads, so the whole may
        // overrun `ms` by one step. A recv of 0 is the end of the stream, and a negative one, such
        // as a reset, ends the drain too.
        if (poll(&p, 1, 50) == 1 && recv(fd, b, sizeof b, MSG_DONTWAIT) <= 0)
            return;
    }
}

void reset_close(int fd) {
    // Lingering for zero seconds makes close send a reset instead of the normal end of stream, and
    // leaves no TIME_WAIT on this side.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

using Bytes = std::vector<unsigned char>;

Bytes random_bytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<unsigned char>(rng());
    return b;
}

// One peer of a kind chosen at random: noise, a framed request of random content (a known
// code or not), a request cut short, a reset, an empty visit, or one left open.
void one_noisy_peer(int port, std::mt19937& rng, std::vector<int>& held) {
    static const uint16_t codes[] = {105, 106, 110, 112, 122, 132, 133, 135};
    int fd = raw_connect(port);
    if (fd < 0)
        return;
    Bytes out;
    // Kinds 0 to 3 send something; 4, 5 and 6 send nothing and differ only in how they end.
    int kind = static_cast<int>(rng() % 7);
    size_t length = rng() % 1100;
    switch (kind) {
    case 0:
        out = random_bytes(rng, 1 + rng() % 2048);
        break;
    case 1:
    case 2:
        out.resize(4);
        // The prefix states the payload's true length, 0 to 1099, so the frame is complete even
        // when its content is nonsense.
        put_u32le(static_cast<uint32_t>(length), out.data());
        {
            Bytes payload = random_bytes(rng, length);
            // A known code gets the request past the check of its code, leaving random bytes as
            // its arguments. A payload under 2 bytes has no room for one.
            if (kind == 2 && length >= 2)
                put_u16le(codes[rng() % 8], payload.data());
            out.insert(out.end(), payload.begin(), payload.end());
        }
        break;
    case 3:
        out.resize(4);
        // Promises 8 to 1107 bytes but delivers one, so the request can never be complete.
        put_u32le(static_cast<uint32_t>(length + 8), out.data());
        out.push_back(105);
        break;
    default:
        break;
    }
    if (!out.empty())
        send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    // Kind 4 always resets; each other kind does so about half the time, even right after a whole
    // request, so the server may find the peer gone while answering.
    if (kind == 4 || rng() % 2) {
        reset_close(fd);
    } else if (kind == 6 && held.size() < kHeldPerThread) {
        held.push_back(fd); // until the server's time-out or the end of the soak
    } else {
        // A whole frame gets up to 200 ms for its answer before the close; the others leave at
        // once.
        if (kind == 1 || kind == 2)
            drain(fd, 200);
        close(fd);
    }
}

// The seed fixes the thread's random draws, so a run differs from another mainly in timing and
// failed connections. `count` rises for each attempt, even one that could not connect.
void noise(int port, unsigned seed, std::atomic<bool>& stop, std::atomic<long>& count) {
    std::mt19937 rng(seed);
    std::vector<int> held;
    auto next = Clock::now();
    for (int i = 0; i < kMaxConnectionsPerThread && !stop; ++i) {
        std::this_thread::sleep_until(next);
        // Stepping from the planned time, not from now, lets a delayed thread catch up.
        next += kNoisePace;
        one_noisy_peer(port, rng, held);
        ++count;
        // Once the list is full, about one turn in 50 drops the oldest, making room for another
        // held peer.
        if (held.size() >= kHeldPerThread && rng() % 50 == 0) {
            close(held.front());
            held.erase(held.begin());
        }
    }
    for (int fd : held)
        close(fd);
}

// Requests that come a byte at a time, slower than the server waits for them, twenty at once.
void trickles(int port, std::atomic<bool>& stop, std::atomic<long>& count) {
    while (!stop) {
        std::vector<int> fds;
        for (int i = 0; i < 20; ++i)
            if (int fd = raw_connect(port); fd >= 0) {
                unsigned char prefix[4];
                // Announces 20 bytes, of which at most 5 follow, 300 ms apart: 1.5 s in all
                // against the server's time-out of 1 s. The server may close first, so the sends
                // use MSG_NOSIGNAL to get an error rather than a SIGPIPE.
                put_u32le(20, prefix);
                send(fd, prefix, sizeof prefix, MSG_NOSIGNAL);
                fds.push_back(fd);
            }
        count += static_cast<long>(fds.size());
        // Checking `stop` at each byte keeps the final join from waiting for a whole batch.
        for (int byte = 0; byte < 5 && !stop; ++byte) {
            unsigned char b = 105;
            for (int fd : fds)
                send(fd, &b, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(300ms);
        }
        for (int fd : fds)
            close(fd);
    }
}

// Opens a new connection for every request, so no answer depends on what an earlier request left
// behind.
struct Normal {
    ServerEntry entry;
    Connection* conn() { return open_server(&entry, -1, 5.0, 5.0, nullptr); }
};

// Every request kind once; the first that fails, or empty.
std::string ask_everything(Normal& n) {
    char text[512];
    if (query_server_version(n.conn(), text, sizeof text) < 1.22f)
        return "version";
    Connection* c = n.conn();
    // Reading on to kReadEnd proves that the list holds its two lines and nothing more.
    if (request_server_info(c) != kRequestSent ||
        read_info_line(c, text, sizeof text) != kReadOne || std::string(text) != "soak line one" ||
        read_info_line(c, text, sizeof text) != kReadOne ||
        read_info_line(c, text, sizeof text) != kReadEnd)
        return "server information";
    c = n.conn();
    if (request_license_summary(c, 0) != kRequestSent ||
        read_summary_text(c, text, sizeof text) != kReadOne ||
        read_summary_text(c, text, sizeof text) != kReadEnd)
        return "summary";
    c = n.conn();
    int lines = 0;
    if (request_vendor_list(c) != kVendorListSent)
        return "vendor list request";
    while (read_vendor_line(c, text, sizeof text) == kReadOne)
        ++lines;
    if (lines != 2)
        return "vendor list";
    char* items[kProductItemSlots];
    if (request_product_info(n.conn(), "tessaly", "cad", items) != 0 || !items[0])
        return "product details";
    free_product_items(items);
    for (bool waiting : {false, true}) {
        c = n.conn();
        JobRecord r;
        if ((waiting ? request_wait_list(c) : request_run_list(c)) != kRequestSent ||
            read_job_record(c, &r) != kReadOne || r.pid != (waiting ? 5120u : 4312u) ||
            read_job_record(c, &r) != kReadEnd)
            return waiting ? "wait list" : "run list";
    }
    // No job has process id 9999, so the request is handled in full but ends nothing, and the run
    // list stays the same for the next round.
    if (end_job(n.conn(), "alice", 9999, "ws-alice") != kEndJobNotFound)
        return "end job";
    return "";
}

} // namespace

TEST(RavoduSoak, RandomPeersNeverStopTheServerNorGrowItsMemory) {
    unsetenv("VORA_JOB_END_KEY_FILE");
    // This sets the key for the test process, where the client layer runs. The server gets its own
    // through start, which leaves inherited settings of that name out.
    setenv("VORA_JOB_END_KEY", kKey, 1);
    RavoduProcess server;
    ASSERT_TRUE(server.start(kData, {"--timeout", "1"}, kKey));
    Normal normal{server.entry()};
    // Asking everything once before measuring puts the memory that first requests take into the
    // baseline, not into the growth.
    ASSERT_EQ(ask_everything(normal), "");
    long rss_before = status_kb(server.process.pid, "VmRSS");
    ASSERT_GT(rss_before, 0);

    std::atomic<bool> stop{false};
    std::atomic<long> noisy{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kNoiseThreads; ++i)
        threads.emplace_back(noise, server.port, 1000u + static_cast<unsigned>(i), std::ref(stop),
                             std::ref(noisy));
    threads.emplace_back(trickles, server.port, std::ref(stop), std::ref(noisy));
    auto end = Clock::now() + kSoakTime;
    int rounds = 0;
    // One round every 25 ms makes about 480 in 12 s; a late round is followed at once by the next.
    for (auto next = Clock::now(); Clock::now() < end; next += kNormalPace) {
        std::this_thread::sleep_until(next);
        std::string failed = ask_everything(normal);
        ASSERT_EQ(failed, "") << "round " << rounds << " after " << noisy << " noisy peers";
        ++rounds;
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();

    // With the noise over, the server must still answer. Both memory figures are read before stop,
    // while /proc still has the process.
    EXPECT_EQ(ask_everything(normal), "");
    long rss_after = status_kb(server.process.pid, "VmRSS");
    long peak = status_kb(server.process.pid, "VmHWM");
    std::cout << "[soak] " << noisy << " noisy peers, " << rounds << " normal rounds; VmRSS "
              << rss_before << " kB -> " << rss_after << " kB, VmHWM " << peak << " kB\n";
    EXPECT_GT(rounds, 0);
    // A floor well below the possible 12000, so that a soak whose peers hardly connected does not
    // pass.
    EXPECT_GT(noisy, 1000);
    EXPECT_LT(rss_after - rss_before, kGrowthLimitKb);
    EXPECT_LT(peak, kPeakLimitKb);
    // A server killed by a signal would give 128 plus its number here, not 0.
    EXPECT_EQ(server.stop(), 0);
    std::string log = server.log();
    // These show that the noise reached the refusals of codes and lengths and the time-outs, and
    // was not just dropped at the door.
    EXPECT_NE(log.find("refused request code"), std::string::npos);
    EXPECT_NE(log.find("refused length"), std::string::npos);
    EXPECT_NE(log.find("timed out"), std::string::npos);
}
