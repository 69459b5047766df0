// The last-error codes of waits that fail or are interrupted, and `chosen` of an open that fails
// at its last step. Faults no real peer can cause come from poll and fcntl replaced below, only
// on the thread that arms them; the peer is the other end of a real socket pair.
#include "client/connection.h"
#include "client/net_error.h"
#include "fake_peer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Run before the next poll of this thread, which then fails with the returned errno (0: the
// real poll runs).
thread_local std::function<int()> before_next_poll;
thread_local bool fail_clearing_nonblocking = false;

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int poll(pollfd* fds, nfds_t n, int timeout) {
    if (before_next_poll) {
        auto hook = std::move(before_next_poll);
        before_next_poll = nullptr;
        if (int err = hook()) {
            errno = err;
            return -1;
        }
    }
    static auto next = real<int (*)(pollfd*, nfds_t, int)>("poll");
    return next(fds, n, timeout);
}

extern "C" int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    long arg = va_arg(ap, long);
    va_end(ap);
    if (fail_clearing_nonblocking && cmd == F_SETFL && !(arg & O_NONBLOCK)) {
        errno = EBADF;
        return -1;
    }
    static auto next = real<int (*)(int, int, ...)>("fcntl");
    return next(fd, cmd, arg);
}

namespace {

using Bytes = std::vector<unsigned char>;

// A framed connection on one end of a socket pair; the test writes the peer's bytes by hand.
struct Pair {
    int peer = -1;
    Connection* conn = nullptr;
    Pair() {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        peer = sv[1];
        conn = new Connection;
        conn->in = std::make_unique<unsigned char[]>(65536);
        conn->in_size = 65536;
        conn->socket = sv[0];
        conn->state = 0;
        conn->framed = 1;
    }
    ~Pair() {
        conn_close(conn);
        close(peer);
    }
    void send(const Bytes& b) const { ASSERT_EQ(write(peer, b.data(), b.size()), long(b.size())); }
};

struct WaitCase {
    const char* name;
    Bytes first;  // what the peer has sent before the client asks
    int expected; // the last error when the next wait fails
};

} // namespace

TEST(WaitErrors, AFailedWaitSaysWhichPartOfTheMessageWasMissing) {
    const WaitCase cases[] = {
        {"rest of the length prefix", {10, 0}, kNetErrTooLong},
        {"rest of the payload", {10, 0, 0, 0, 'a', 'b', 'c'}, kNetErrRecv},
        {"the wait after an empty message", {0, 0, 0, 0}, kNetErrRecv},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        p.send(c.first);
        net_take_error();
        before_next_poll = [] { return ENOMEM; };
        unsigned char buffer[64];
        EXPECT_EQ(conn_recv(p.conn, buffer, sizeof buffer), -1);
        EXPECT_EQ(net_take_error(), c.expected);
        before_next_poll = nullptr;
    }
}

TEST(WaitErrors, AnInterruptedPrefixWaitIsReportedAndWaitsOn) {
    Pair p;
    p.send({3, 0});
    net_take_error();
    // The signal comes while the client waits; the rest of the message follows it.
    before_next_poll = [&p] {
        p.send({0, 0, 'x', 'y', 'z'});
        return EINTR;
    };
    unsigned char buffer[8];
    EXPECT_EQ(conn_recv(p.conn, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::memcmp(buffer, "xyz", 3), 0);
    EXPECT_EQ(net_take_error(), kNetErrInterrupted);
}

TEST(OpenServerChosen, AFailedLastStepLeavesThePreferredMember) {
    SilentPort listening; // accepts into its queue, which is all a connect needs
    ServerEntry e;
    e.member_count = 1;
    e.members[0].host = "127.0.0.1";
    e.members[0].port = listening.port;
    for (int preferred : {-1, 2}) {
        SCOPED_TRACE(preferred);
        int chosen = preferred;
        fail_clearing_nonblocking = true;
        Connection* c = open_server(&e, preferred, 5.0, 5.0, &chosen);
        fail_clearing_nonblocking = false;
        EXPECT_EQ(c, nullptr);
        conn_close(c);
        EXPECT_EQ(chosen, preferred);
        EXPECT_EQ(net_take_error(), kNetErrBadConn);
    }
    int chosen = 2;
    Connection* c = open_server(&e, 2, 5.0, 5.0, &chosen);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(chosen, 0);
    conn_close(c);
}
