/*
 * Checks the client's connection layer over loopback, from byte order and error codes to opening a
 * server from a group and exchanging framed messages. Most tests build a ServerEntry from the
 * ports of scripted peers or refusing ports, open it through open_one and close the connection
 * themselves. The reason for a failure is not returned but kept in an error slot, which
 * net_take_error reads and resets. Tests therefore empty the slot where an earlier step could have
 * left a code, and take the code right after the call under test.
 */
#include "client/connection.h"
#include "client/net_error.h"
#include "client/wire.h"
#include "fake_peer.h"
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// member_count serves as the next free index, so members keep the order of the ports. That order
// is what the chosen index refers to.
ServerEntry group(std::initializer_list<int> ports) {
    ServerEntry e;
    for (int p : ports)
        e.members[e.member_count++] = ServerMember{"127.0.0.1", p};
    return e;
}

// Opens with no preferred member (-1) and 5 seconds for both waits. A caller that doesn't need the
// chosen index may leave it out. The caller has to close the connection it gets.
Connection* open_one(const ServerEntry& e, int* chosen = nullptr) {
    int ignored = 0;
    return open_server(&e, -1, 5.0, 5.0, chosen ? chosen : &ignored);
}

// As std::latch, whose waiter mingw-w64's GCC 12 never wakes (seen under Wine).
struct Latch {
    explicit Latch(int count = 1) : left(count) {}
    void count_down() {
        std::lock_guard<std::mutex> hold(lock);
        // The waiters are woken once, when the count reaches zero, and the lock is held so that
        // none can miss it between its check and its sleep.
        if (--left == 0)
            reached.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> hold(lock);
        // The condition is checked before sleeping, so a wait that starts after the last
        // count_down returns at once.
        reached.wait(hold, [this] { return left <= 0; });
    }
    void arrive_and_wait() {
        count_down();
        wait();
    }
    std::mutex lock;
    std::condition_variable reached;
    int left;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

TEST(Wire, LittleEndianWhateverTheHost) {
    unsigned char b[4];
    // 11223344 is stored as 44 33 22 11, lowest byte first, so b[0] and b[3] show the order on any
    // host.
    put_u32le(0x11223344u, b);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(b[3], 0x11);
    EXPECT_EQ(get_u32le(b), 0x11223344u);
    put_u16le(0xbeef, b);
    EXPECT_EQ(b[0], 0xef);
    EXPECT_EQ(get_u16le(b), 0xbeef);
}

// Four threads alive at once keep four codes apart; a fifth shares the first thread's slot.
// The threads claim their slots one after another, so which one is the fifth is known.
TEST(NetError, TakeResetsAndSlotsAreFourPlusShared) {
    net_set_error(kNetErrTimeout); // this thread claims the first slot
    EXPECT_EQ(net_take_error(), kNetErrTimeout);
    EXPECT_EQ(net_take_error(), 0);
    const NetError codes[] = {kNetErrSend, kNetErrRecv, kNetErrClosed, kNetErrBadConn};
    int taken[4] = {-1, -1, -1, -1};
    // set opens when all four threads have stored a code; first_taken holds them back until this
    // thread has read its slot.
    Latch set(4), first_taken(1);
    Latch claimed[4];
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // i is captured by value because the loop changes it while the threads run. The arrays and
        // latches are shared by reference.
        threads.emplace_back([&, i] {
            // This first call claims the slot. Waiting for claimed[i] before starting the next
            // thread fixes the order: this thread and i = 0 to 2 get the four slots, and i = 3 is
            // the fifth.
            net_take_error();
            claimed[i].count_down();
            net_set_error(codes[i]);
            set.arrive_and_wait();
            first_taken.wait();
            taken[i] = net_take_error();
        });
        claimed[i].wait();
    }
    set.wait();
    // All four codes are set; the fifth thread's went into the first thread's slot.
    EXPECT_EQ(net_take_error(), codes[3]);
    // Released only after the take above. Otherwise the last thread could read the shared slot
    // first, and both results would depend on timing.
    first_taken.count_down();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(taken[0], codes[0]);
    EXPECT_EQ(taken[1], codes[1]);
    EXPECT_EQ(taken[2], codes[2]);
    EXPECT_EQ(taken[3], 0); // taken by the first thread already
}

TEST(Resolve, DottedQuadAndUnknownName) {
    auto a = resolve_host("127.0.0.1");
    ASSERT_TRUE(a);
    EXPECT_EQ(ntohl(a->s_addr), 0x7f000001u);
    net_take_error();
    // The top-level name invalid is reserved and never resolves.
    EXPECT_FALSE(resolve_host("no-such-host.invalid"));
    EXPECT_EQ(net_take_error(), kNetErrResolve);
}

TEST(OpenServer, SecondMemberAcceptsWhenFirstRefuses) {
    RefusingPort refusing;
    FakePeer peer(std::vector<PeerStep>{}, false);
    ServerEntry e = group({refusing.port, peer.port});
    // A value open_server would not produce here, so the check for 1 shows that it was written.
    int chosen = -7;
    Connection* c = open_one(e, &chosen);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(c->state, 0);
    conn_close(c);
}

TEST(OpenServer, AllRefusingGivesNullAndKeepsPreferred) {
    RefusingPort a, b, c;
    ServerEntry e = group({a.port, b.port, c.port});
    int chosen = 5;
    EXPECT_EQ(open_server(&e, -1, 5.0, 5.0, &chosen), nullptr);
    // The result is the -1 passed as the preferred member, not the 5 that was in the variable
    // before.
    EXPECT_EQ(chosen, -1);
}

TEST(OpenServer, PreferredMemberIsTriedFirstAndLoweredToTheLast) {
    FakePeer peer(std::vector<PeerStep>{}, false);
    RefusingPort refusing;
    ServerEntry e = group({refusing.port, peer.port});
    int chosen = -1;
    // Member 9 does not exist in a group of two, so it counts as the last one, index 1.
    Connection* c = open_server(&e, 9, 5.0, 5.0, &chosen);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(chosen, 1);
    conn_close(c);
}

TEST(OpenServer, PortsOutsideTheRangeAreRefused) {
    // The values just outside 1 to 65535, and a negative one. The slot is emptied in each pass so
    // that the code of the previous port can't satisfy the check.
    for (int port : {0, -1, 65536}) {
        ServerEntry e = group({port});
        net_take_error();
        EXPECT_EQ(open_one(e), nullptr) << port;
        EXPECT_EQ(net_take_error(), kNetErrBadPort) << port;
    }
}

TEST(OpenServer, NullOrEmptyEntry) {
    ServerEntry empty;
    int chosen = 2;
    EXPECT_EQ(open_server(nullptr, 2, 1, 1, &chosen), nullptr);
    EXPECT_EQ(open_server(&empty, 2, 1, 1, &chosen), nullptr);
    // With nothing to open, chosen is left untouched, unlike in the case where all members refuse.
    EXPECT_EQ(chosen, 2);
}

// A listener whose accept queue is full drops new attempts on loopback, so they never complete.
TEST(OpenServer, HostThatNeverCompletesEndsAfterTheTotalWait) {
    int port = 0;
    int fd = platform_tcp_socket(false);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0, so the system picks a free port; getsockname then reads which one.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    ASSERT_EQ(listen(fd, 0), 0);
    // Fill the queue: attempts go on until one no longer completes within a short wait.
    std::vector<Connection*> fillers;
    for (int i = 0; i < 16; ++i) {
        ServerEntry e = group({port});
        int chosen;
        // Short waits of 0.3 seconds keep the filling quick, since the attempt that finds the
        // queue full has to run into its limit.
        Connection* c = open_server(&e, -1, 0.3, 0.3, &chosen);
        if (!c)
            break;
        // The connections stay open until the measurement is over, so that the queue stays full.
        fillers.push_back(c);
    }
    // If all 16 attempts completed, the queue never filled and the timing below would mean
    // nothing.
    ASSERT_LT(fillers.size(), 16u);
    ServerEntry e = group({port});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open_one(e), nullptr);
    double took = seconds_since(start);
    // The total wait is 5 seconds. The lower bound shows that it was used up, and the upper one
    // leaves room for a slow machine.
    EXPECT_GE(took, 4.5);
    EXPECT_LT(took, 8.0);
    for (Connection* c : fillers)
        conn_close(c);
    platform_close_socket(fd);
}

struct Framing : ::testing::Test {
    unsigned char buf[64];
    // Opens the peer, receives one framed message into buf and closes. A failed open gives -100,
    // which can't be mistaken for the -1 of a failed receive. The slot is emptied after opening,
    // so a code found later comes from the receive.
    long receive(FakePeer& peer, size_t capacity = 64) {
        Connection* c = open_one(peer.entry());
        if (!c)
            return -100;
        conn_set_framed(c, 1);
        net_take_error();
        long n = conn_recv(c, buf, capacity);
        conn_close(c);
        return n;
    }
};

TEST_F(Framing, EmptyMessageThenClose) {
    FakePeer peer({{framed({})}}, false);
    // 0 is a complete message without payload; a closed connection gives -1 instead.
    EXPECT_EQ(receive(peer), 0);
}

TEST_F(Framing, MessageLongerThanTheBuffer) {
    // One byte more than buf holds. The next test sends exactly 64, so together they fix the
    // limit.
    FakePeer peer({{framed(std::vector<unsigned char>(65, 'x'))}}, false);
    EXPECT_EQ(receive(peer), -1);
    EXPECT_EQ(net_take_error(), kNetErrTooLong);
}

TEST_F(Framing, MessageThatFillsTheBufferExactly) {
    FakePeer peer({{framed(std::vector<unsigned char>(64, 'x'))}}, false);
    EXPECT_EQ(receive(peer), 64);
}

TEST_F(Framing, HalfAPrefixThenAStall) {
    // Two bytes of the prefix, then a pause of 3.5 seconds, longer than the receive is willing to
    // wait. The stall is reported as kNetErrTooLong, the same code as an oversized message.
    FakePeer peer({{{5, 0}, 3500ms}}, false);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(receive(peer), -1);
    EXPECT_EQ(net_take_error(), kNetErrTooLong);
    EXPECT_GE(seconds_since(start), 2.9);
}

TEST_F(Framing, PeerClosesAtOnce) {
    FakePeer peer(std::vector<PeerStep>{}, false);
    EXPECT_EQ(receive(peer), -1);
    EXPECT_EQ(net_take_error(), kNetErrClosed);
}

TEST_F(Framing, PayloadCutShortByClose) {
    auto bytes = framed({1, 2, 3, 4, 5, 6});
    // The prefix announces six payload bytes, but only the first seven bytes of the whole frame
    // are sent, so the close comes in the middle of the payload.
    bytes.resize(7);
    FakePeer peer({{bytes}}, false);
    EXPECT_EQ(receive(peer), -1);
    EXPECT_EQ(net_take_error(), kNetErrClosed);
}

TEST_F(Framing, MessageInPiecesAndSeveralInOneSegment) {
    auto one = framed({'a', 'b', 'c'});
    auto two = framed({'d'});
    std::vector<unsigned char> both = one;
    both.insert(both.end(), two.begin(), two.end());
    // The first step ends inside the prefix of the first message. The second brings the rest of it
    // together with the whole second message, which must stay available for the next conn_recv.
    FakePeer peer({{{both[0], both[1]}, 50ms}, {{both.begin() + 2, both.end()}}}, false);
    Connection* c = open_one(peer.entry());
    ASSERT_NE(c, nullptr);
    conn_set_framed(c, 1);
    EXPECT_EQ(conn_recv(c, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
    EXPECT_EQ(conn_recv(c, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 'd');
    // Both messages are used up and the peer has closed.
    EXPECT_EQ(conn_recv(c, buf, sizeof buf), -1);
    conn_close(c);
}

TEST(Send, FramedRequestArrivesWithItsPrefix) {
    FakePeer peer(std::vector<PeerStep>{});
    Connection* c = open_one(peer.entry());
    ASSERT_NE(c, nullptr);
    conn_set_framed(c, 1);
    const unsigned char msg[] = {105, 0};
    // The result counts the payload alone, 2, without the prefix.
    EXPECT_EQ(conn_send(c, msg, 2), 2);
    peer.join();
    EXPECT_EQ(peer.request, std::vector<unsigned char>({105, 0}));
    conn_close(c);
    EXPECT_EQ(conn_send(nullptr, msg, 2), -1);
    EXPECT_EQ(net_take_error(), kNetErrBadConn);
}

TEST(LocalUserName, CutAndTerminated) {
    char name[80];
    size_t n = local_user_name(name, sizeof name);
    EXPECT_GT(n, 0u);
    EXPECT_EQ(std::strlen(name), n);
    // Filled with x so that a missing terminator would show. The size 2 leaves the third byte for
    // the zero.
    char two[3] = {'x', 'x', 'x'};
    // The result is the length after cutting, so a one-letter user name gives 1 and a longer one
    // gives 2.
    EXPECT_EQ(local_user_name(two, 2), std::min<size_t>(2, n));
}
