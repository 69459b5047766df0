/*
 * Plays many license servers with one thread and one epoll instance. The constructor opens the
 * listening sockets, records their ports and starts the thread, which runs serve. There a
 * connection is accepted, its bytes are gathered until the request code is complete, and it then
 * waits in a queue until its delay is over; answer sends the canned frames from replies and closes
 * it. The thread alone handles the connections, and the shared members are filled before it
 * starts. The destructor sets the stop flag, wakes the thread through an eventfd and joins it
 * before closing the descriptors.
 */
#include "many_servers.h"

#include "client/protocol.h"
#include "client/wire.h"

#include <arpa/inet.h>
#include <cstring>
#include <deque>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// The length prefix counts the payload alone, not its own four bytes: a bare two-byte code becomes
// a frame of six bytes starting 2, 0, 0, 0.
void add_frame(Bytes& out, const Bytes& payload) {
    unsigned char prefix[4];
    put_u32le(static_cast<uint32_t>(payload.size()), prefix);
    out.insert(out.end(), prefix, prefix + 4);
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes code(uint16_t c) {
    Bytes b(2);
    put_u16le(c, b.data());
    return b;
}

// Appends the text and its zero byte.
void add_text(Bytes& b, const std::string& t) {
    size_t at = b.size();
    b.resize(at + t.size() + 1);
    std::memcpy(b.data() + at, t.c_str(), t.size() + 1);
}

// Each text is preceded by a two-byte length that includes its zero byte: "FILE=t.lic" has 10
// characters, so its length is 11 and it takes 13 bytes. A text thus has a length of at least 1,
// and 0 is free to mark the end.
Bytes items(uint16_t c, const std::vector<std::string>& texts) {
    Bytes b = code(c);
    for (const std::string& t : texts) {
        // Kept as an offset and not a pointer, because resize may move the buffer.
        size_t at = b.size();
        b.resize(at + 2);
        put_u16le(static_cast<uint16_t>(t.size() + 1), b.data() + at);
        add_text(b, t);
    }
    b.resize(b.size() + 2); // the zero length that ends the list
    return b;
}

Bytes job(const char* user, uint32_t pid) {
    // Zero-filled first: the copies below leave out the terminators, and the bytes they do not
    // touch must read as zero.
    Bytes b(job_wire::kSize, 0);
    put_u16le(kReplyRunJob, b.data());
    std::memcpy(b.data() + job_wire::kUser, user, std::strlen(user));
    put_u32le(pid, b.data() + job_wire::kPid);
    std::memcpy(b.data() + job_wire::kHost, "ws", 2);
    std::memcpy(b.data() + job_wire::kProgram, "cad", 3);
    std::memcpy(b.data() + job_wire::kStart, "Mon Jan  5 09:07", 16);
    return b;
}

// The whole reply stream to one request, ending in the server's close.
Bytes replies(uint16_t request) {
    Bytes out;
    switch (request) {
    case kReqVersion: {
        // A version reply is a single frame and returns directly, without the list-end frame that
        // the lists get.
        Bytes v = code(kReplyVersion);
        add_text(v, "1.22 bench");
        add_frame(out, v);
        return out;
    }
    case kReqSummary: // text blocks, each a whole line, ended by the close alone
        for (const char* line : {"Product  Licenses  In use  Waiting\n", "cad  10  2  0\n"})
            add_frame(out, Bytes(line, line + std::strlen(line)));
        return out;
    case kReqRunList:
        add_frame(out, job("ann", 1));
        add_frame(out, job("bob", 2));
        break;
    case kReqVendorList:
        add_frame(out, items(kReplyVendorLine, {"VENDOR=tess", "CUSTOMER=Bench", "FILE=t.lic"}));
        add_frame(out, items(kReplyProductLine,
                             {"PRODUCT=cad", "EXPIRE=31-dec-2026", "DESCRIPTION=CAD"}));
        break;
    // An unknown request is answered like an empty list, with the end frame alone.
    default:
        break;
    }
    add_frame(out, code(kReplyListEnd));
    return out;
}

struct Peer {
    Bytes in;
    bool due_set = false;
};

int listen_on_any_port() {
    // The listener must not block: serve calls accept4 until it fails, and on a blocking socket
    // the last call would hold up the whole thread.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind lets the kernel pick a free one; port_of asks for it afterwards.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0)
        return -1;
    return fd;
}

int port_of(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Answers are sent whole with one blocking write: they are small and the peer reads at once.
void answer(int fd, const Peer& p) {
    // The request code follows the four-byte length. The caller must have at least six bytes in
    // p.in, which serve checks before it queues a peer.
    Bytes out = replies(get_u16le(p.in.data() + 4));
    (void)!send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    close(fd);
}

void serve(ManyServers& s) {
    std::map<int, bool> is_listener;
    for (int fd : s.listeners)
        is_listener[fd] = true;
    std::map<int, Peer> peers;
    std::deque<std::pair<Clock::time_point, int>> due; // one delay for all: in order already
    epoll_event events[256];
    while (!s.stop) {
        // With no answer waiting, sleep until a socket has an event or the destructor writes to
        // wake_fd.
        int timeout = -1;
        if (!due.empty()) {
            // Rounded up: with 0.4 ms left the wait is 1 ms, where rounding down would give 0 and
            // keep the loop spinning until the time came. An overdue answer gives 0.
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(due.front().first - Clock::now());
            timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        int n = epoll_wait(s.epoll_fd, events, 256, timeout);
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            // The event only has to end the wait; the loop condition then sees stop.
            if (fd == s.wake_fd)
                continue;
            if (is_listener.count(fd)) {
                for (int c;
                     (c = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
                    epoll_event ev{EPOLLIN, {}};
                    ev.data.fd = c;
                    epoll_ctl(s.epoll_fd, EPOLL_CTL_ADD, c, &ev);
                    // Creates an empty entry. Entries are erased when their descriptor is closed,
                    // so a reused number does not inherit old bytes.
                    peers[c];
                }
                continue;
            }
            Peer& p = peers[fd];
            unsigned char buf[256];
            long r = recv(fd, buf, sizeof buf, 0);
            if (r <= 0) {
                epoll_ctl(s.epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
                close(fd);
                peers.erase(fd);
                continue;
            }
            p.in.insert(p.in.end(), buf, buf + r);
            // Four bytes of length and two of code; a request that arrives in pieces stays in p.in
            // until then.
            if (!p.due_set && p.in.size() >= 6) {
                p.due_set = true;
                // No more events are wanted while the answer waits. Otherwise a peer that hung up
                // early would be closed and erased above while its descriptor was still in the
                // queue, and that number could by then belong to a new connection.
                epoll_ctl(s.epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
                due.emplace_back(Clock::now() + s.delay, fd);
            }
        }
        while (!due.empty() && due.front().first <= Clock::now()) {
            int fd = due.front().second;
            due.pop_front();
            answer(fd, peers[fd]);
            peers.erase(fd);
        }
    }
    // Peers that were still waiting for an answer, or had not finished a request, are closed
    // unanswered.
    for (auto& [fd, p] : peers)
        close(fd);
}

} // namespace

ManyServers::ManyServers(int count, std::chrono::milliseconds answer_delay) : delay(answer_delay) {
    epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{EPOLLIN, {}};
    ev.data.fd = wake_fd;
    epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_fd, &ev);
    for (int i = 0; i < count; ++i) {
        int fd = listen_on_any_port();
        // Stops at the first failure, so ports may hold fewer than count entries; a caller that
        // needs them all has to compare the size.
        if (fd < 0)
            break;
        listeners.push_back(fd);
        ports.push_back(port_of(fd));
        ev.data.fd = fd;
        epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &ev);
    }
    // Started last, because serve reads listeners and the descriptors without a lock.
    worker = std::thread([this] { serve(*this); });
}

ManyServers::~ManyServers() {
    stop = true;
    uint64_t one = 1;
    (void)!write(wake_fd, &one, sizeof one);
    // The worker uses the listeners, wake_fd and epoll_fd until it returns, so they are closed
    // only after the join.
    worker.join();
    for (int fd : listeners)
        close(fd);
    close(wake_fd);
    close(epoll_fd);
}
