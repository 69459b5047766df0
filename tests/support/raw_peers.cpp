/*
 * Small socket helpers work below the client, and a background thread uses them to keep a set of
 * silent connections open. That thread polls all its sockets, replaces those the server has closed
 * at a limited pace, and closes the rest once the destructor sets the stop flag.
 */
#include "raw_peers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

int raw_connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

bool closed_within(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1)
        return false;
    char b[16];
    // Data from the server also wakes poll, but gives a positive count and so means the connection
    // is still open.
    return recv(fd, b, sizeof b, 0) <= 0;
}

long open_descriptors(pid_t pid) {
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec);
    return ec ? -1 : static_cast<long>(std::distance(it, std::filesystem::directory_iterator()));
}

// worker_ is the last member declared, so both atomics are initialised before the thread uses
// them.
ReopenedIdlePeers::ReopenedIdlePeers(int port, int count, std::chrono::microseconds pace)
    : worker_([this, port, count, pace] { run(port, count, pace); }) {}

ReopenedIdlePeers::~ReopenedIdlePeers() {
    stop_ = true;
    worker_.join();
}

void ReopenedIdlePeers::run(int port, int count, std::chrono::microseconds pace) {
    std::vector<pollfd> fds;
    for (int i = 0; i < count && !stop_; ++i)
        fds.push_back(pollfd{raw_connect(port), POLLIN, 0});
    auto next = Clock::now();
    // The 50 ms limit lets the loop see stop_ even when no socket changes. poll skips negative
    // descriptors, so failed connections are retried by the test below.
    while (!stop_ && poll(fds.data(), fds.size(), 50) >= 0)
        for (pollfd& p : fds)
            if ((p.fd < 0 || p.revents) && !stop_) {
                std::this_thread::sleep_until(next);
                // Lost time is not made up in a burst: with a pace of 1000 µs, a slot due at 5000
                // but reached at 9000 sets the next to 9000, not 6000.
                next = std::max(next + pace, Clock::now());
                if (p.fd >= 0)
                    close(p.fd);
                p.fd = raw_connect(port);
                ++reopened_;
            }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
}
