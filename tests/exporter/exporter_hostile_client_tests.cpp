// The exporter's HTTP side against clients that send too much, too slowly or ask too many probes
// at once: each is refused or cut off within its bound, and /metrics keeps answering.
#include "exporter_fixture.h"
#include "exporter_process.h"
#include "fake_peer.h"
#include "memory_bound.h"
#include "process_status.h"
#include "ravodu_process.h"
#include "temp_folder.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the exporter answered to `head` followed by `body_bytes` of filler sent as fast as it
// takes them, until it closes the connection or `limit` passes.
struct Outcome {
    std::string reply;
    bool closed = false; // by the exporter, before the client had sent everything
};

Outcome send_and_read(int port, const std::string& head, uint64_t body_bytes,
                      std::chrono::seconds limit) {
    Outcome out;
    int fd = raw_connect(port);
    if (fd < 0)
        return out;
    std::string chunk(64 * 1024, 'x');
    std::string pending = head;
    uint64_t body_left = body_bytes;
    auto deadline = Clock::now() + limit;
    char buf[4096];
    while (Clock::now() < deadline && !out.closed) {
        bool sending = !pending.empty() || body_left > 0;
        pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            long n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                out.reply.append(buf, static_cast<size_t>(n));
            out.closed = n == 0 || (n < 0 && errno != EAGAIN);
        } else if (p.revents & POLLOUT) {
            if (pending.empty()) {
                size_t n = static_cast<size_t>(std::min<uint64_t>(body_left, chunk.size()));
                pending.assign(chunk, 0, n);
                body_left -= n;
            }
            long n = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                pending.erase(0, static_cast<size_t>(n));
        }
    }
    close(fd);
    return out;
}

std::string header_lines(int count, size_t length) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "X-Filler-" + std::to_string(i) + ": " + std::string(length, 'y') + "\r\n";
    return text;
}

int metrics_status(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto res = client.Get("/metrics");
    return res ? res->status : 0;
}

struct HostileClients : ExporterFixture {};

// A body announced as 100 GB and sent without end: a POST is refused with 413 and a GET's body
// is not taken for an endless next request; either way the exporter ends the connection long
// before the body ends, and its memory stays small. Too many header lines, and a head too long
// in total though every line is short, are refused with 400.
TEST_F(HostileClients, RequestsPastTheBoundsAreRefusedUnreadAndConnectionsEnd) {
    ASSERT_TRUE(exporter.start({}, dir)) << exporter.child.log();
    const uint64_t endless = 100ull << 30;
    struct Case {
        const char* what;
        std::string head;
        uint64_t body;
        const char* status;
    } cases[] = {
        {"POST with a 100 GB body",
         "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(endless) +
             "\r\n\r\n",
         endless, "HTTP/1.1 413"},
        {"GET with a 100 GB body",
         "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(endless) + "\r\n\r\n",
         endless, "HTTP/1.1 200"},
        {"101 header lines", "GET / HTTP/1.1\r\n" + header_lines(101, 4) + "\r\n", 0,
         "HTTP/1.1 400"},
        {"ten 7 KB header lines", "GET / HTTP/1.1\r\n" + header_lines(10, 7000) + "\r\n", 0,
         "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        Outcome out = send_and_read(exporter.port, c.head, c.body, 20s);
        EXPECT_TRUE(out.reply.starts_with(c.status)) << c.what << ": " << out.reply.substr(0, 80);
        EXPECT_TRUE(out.closed) << c.what << ": the exporter kept reading";
        EXPECT_LT(ProcessStatusKb(exporter.child.program.pid, "VmRSS") / 1024.0,
                  MemoryBoundKb(64 * 1024) / 1024.0)
            << c.what;
    }
    // Still serving: 100 header lines are within the bounds.
    EXPECT_TRUE(
        send_and_read(exporter.port,
                      "GET / HTTP/1.1\r\n" + header_lines(99, 4) + "Connection: close\r\n\r\n", 0,
                      20s)
            .reply.starts_with("HTTP/1.1 200"));
}

// Sixteen clients send their heads one byte at a time, each byte well within any wait for one
// byte: every one is cut off (the whole head has a time-out), and /metrics answers meanwhile.
TEST_F(HostileClients, TricklingClientsAreCutOffWhileMetricsAnswers) {
    ASSERT_TRUE(exporter.start({}, dir)) << exporter.child.log();
    std::vector<int> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(raw_connect(exporter.port));
        ASSERT_GE(slow.back(), 0);
        ASSERT_GT(send(slow.back(), "GET /metrics HTTP/1.1\r\nX-Slow: ", 31, MSG_NOSIGNAL), 0);
    }
    auto metrics = std::async(std::launch::async, [&] { return metrics_status(exporter.port); });
    size_t open = slow.size();
    auto deadline = Clock::now() + 60s;
    while (open > 0 && Clock::now() < deadline) {
        for (int& fd : slow) {
            char c;
            if (fd < 0)
                continue;
            bool ended = recv(fd, &c, 1, MSG_DONTWAIT) == 0 || send(fd, "y", 1, MSG_NOSIGNAL) < 0;
            if (ended) {
                close(fd);
                fd = -1;
                --open;
            }
        }
        std::this_thread::sleep_for(200ms);
    }
    for (int fd : slow)
        if (fd >= 0)
            close(fd);
    EXPECT_EQ(open, 0u) << "trickling clients still connected after 60 s";
    EXPECT_EQ(metrics.get(), 200);
}

// Probes of an allowed server that never answers each hold a worker for the scrape time-out:
// past the bound they are answered 503 at once, and /metrics answers while the rest wait.
TEST_F(HostileClients, ProbesPastTheBoundGet503) {
    SilentPort silent;
    ASSERT_TRUE(exporter.start({"--probe.allow=127.0.0.1:*", "--scrape.timeout=15s"}, dir))
        << exporter.child.log();
    const int kProbes = 30, kBound = 24;
    std::string path = "/probe?target=" + std::to_string(silent.port) + "%40127.0.0.1";
    std::atomic<int> refused{0};
    std::vector<std::future<int>> probes;
    for (int i = 0; i < kProbes; ++i)
        probes.push_back(std::async(std::launch::async, [&] {
            httplib::Client client("127.0.0.1", exporter.port);
            client.set_read_timeout(60, 0);
            auto res = client.Get(path);
            int status = res ? res->status : 0;
            if (status == 503)
                ++refused;
            return status;
        }));
    auto deadline = Clock::now() + 30s;
    while (refused < kProbes - kBound && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(metrics_status(exporter.port), 200);
    int answered = 0;
    for (auto& p : probes)
        answered += p.get() == 200;
    EXPECT_EQ(refused, kProbes - kBound);
    EXPECT_EQ(answered, kBound);
}

} // namespace
