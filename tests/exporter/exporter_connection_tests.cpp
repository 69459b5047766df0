// The exporter's connections on either platform's sockets (the waiting room over epoll, or over
// WSAPoll on Windows): connections with nothing to say wait without a worker, so that far more
// of them than there are workers leave /metrics answering, and each is closed at its deadline.
#include "exporter/http_limits.h"
#include "exporter_fixture.h"
#include "platform/socket.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connect_loopback(int port) {
    int fd = platform_tcp_socket(false);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && platform_connect(fd, a) != 0) {
        platform_close_socket(fd);
        return -1;
    }
    return fd;
}

// Whether the exporter closed the connection before `limit` passed.
bool closed_by_exporter(int fd, std::chrono::seconds limit) {
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
        PlatformPollFd p = platform_poll_entry(fd, POLLIN);
        if (platform_poll(&p, 1, 200) <= 0)
            continue;
        char b;
        long n = platform_recv(fd, &b, 1, true);
        return n == 0 || (n < 0 && errno != EWOULDBLOCK);
    }
    return false;
}

int metrics_status(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto res = client.Get("/metrics");
    return res ? res->status : 0;
}

struct ExporterConnections : ExporterFixture {};

TEST_F(ExporterConnections, SilentConnectionsHoldNoWorkerAndEndAtTheirDeadline) {
    ASSERT_TRUE(exporter.start({}, dir)) << exporter.child.log();
    std::vector<int> silent;
    for (size_t i = 0; i < 3 * http_limits::kWorkers; ++i) {
        int fd = connect_loopback(exporter.port);
        ASSERT_GE(fd, 0) << i;
        silent.push_back(fd);
    }
    EXPECT_EQ(metrics_status(exporter.port), 200) << "a silent connection holds no worker";
    auto bound = std::chrono::seconds(http_limits::kReadSeconds * 4);
    for (int fd : silent) {
        EXPECT_TRUE(closed_by_exporter(fd, bound)) << "closed after the read time-out";
        platform_close_socket(fd);
    }
    EXPECT_EQ(metrics_status(exporter.port), 200);
}

} // namespace
