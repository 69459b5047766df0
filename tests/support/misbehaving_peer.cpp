/*
 * Plays a license server on loopback that answers the version request properly and any other
 * request in one chosen bad way: too slowly, without end, not at all, or with an enormous length.
 * An acceptor thread gives each connection a thread of its own, which reads one request, replies
 * and closes. The threads share a stop flag, which their waiting loops look at between short
 * polls; the destructor sets it and then joins them all.
 */
#include "misbehaving_peer.h"

#include "fake_peer.h"

#include "platform/socket.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

using Bytes = std::vector<unsigned char>;
// The longest a single poll waits, and so about how long an idle thread takes to notice the stop
// flag.
constexpr int kPollMs = 100;

// Little-endian wire integers, written here rather than by the client's own helpers.
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Writes no terminator and checks no bounds: the text must fit its field, and the zeros already in
// the payload end it.
void put_text(Bytes& b, size_t at, const std::string& s) {
    std::memcpy(b.data() + at, s.data(), s.size());
}

// The length counts the payload alone: the 7 bytes of version_reply become 07 00 00 00 and those 7
// bytes, 11 in all.
Bytes frame(const Bytes& payload) {
    Bytes out(4 + payload.size());
    put32(out, 0, static_cast<uint32_t>(payload.size()));
    std::memcpy(out.data() + 4, payload.data(), payload.size());
    return out;
}

Bytes text_message(const std::string& text) {
    return frame(Bytes(text.begin(), text.end()));
}

// Job record n: code 205, user, pid, host, program and start at their offsets.
Bytes job_message(uint64_t n) {
    // The remainders keep the texts inside their fields: the user has 9 bytes (offsets 2 to 10)
    // and "user999" takes 7. The pid is at most 4000000999, which fits 32 bits.
    Bytes p(78, 0);
    put16(p, 0, 205);
    put_text(p, 2, "user" + std::to_string(n % 1000));
    put32(p, 11, static_cast<uint32_t>(1000 + n % 4000000000u));
    put_text(p, 15, "host" + std::to_string(n % 997));
    put_text(p, 32, "tessaly_cad");
    put_text(p, 49, "Mon Jan  5 09:07");
    return frame(p);
}

// The length field counts the item and its zero byte. For n = 7 the item "PRODUCT=product7" has 16
// characters, so the field is 17 and the payload 23 bytes, the last two left zero.
Bytes vendor_message(uint64_t n) {
    const std::string item = "PRODUCT=product" + std::to_string(n);
    Bytes p(2 + 2 + item.size() + 1 + 2, 0);
    put16(p, 0, 237);
    put16(p, 2, static_cast<uint16_t>(item.size() + 1));
    put_text(p, 4, item);
    return frame(p);
}

// Message n of an endless valid reply to the request with this code.
Bytes endless_message(uint16_t code, uint64_t n) {
    // The replies to 122 and 132 are bare text without a message code; the others start with one.
    switch (code) {
    case 122:
        return text_message("SERVER line " + std::to_string(n) + " of a server that never ends\n");
    case 132:
        return text_message("feature" + std::to_string(n) + "   10 licenses   4 in use\n");
    case 135:
        return vendor_message(n);
    default:
        return job_message(n);
    }
}

Bytes version_reply() {
    Bytes p = {215, 0, '1', '.', '5', '0', 0};
    return frame(p);
}

// The request's message code; 0 when none came whole.
uint16_t read_request_code(int fd) {
    unsigned char prefix[4];
    if (!peer_read_all(fd, prefix, 4))
        return 0;
    uint32_t length = prefix[0] | prefix[1] << 8 | prefix[2] << 16 | uint32_t(prefix[3]) << 24;
    // At most 4096 bytes are allocated whatever length the client claims. A longer request, or one
    // too short to hold a code, gives 0. The bytes 02 00 00 00 70 00 give 112.
    Bytes payload(std::min<uint32_t>(length, 4096));
    if (length > payload.size() || !peer_read_all(fd, payload.data(), payload.size()) || length < 2)
        return 0;
    return static_cast<uint16_t>(payload[0] | payload[1] << 8);
}

// Waits until the socket may take more (true) or the client closed or the peer stops (false).
bool wait_writable(int fd, const std::atomic<bool>& stop) {
    while (!stop) {
        PlatformPollFd p = platform_poll_entry(fd, POLLOUT);
        int r = platform_poll(&p, 1, kPollMs);
        // A poll can also wake because of an error or hang-up, which means there is no one left to
        // send to.
        if (r > 0)
            return (p.revents & (POLLERR | POLLHUP)) == 0;
        if (r < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// Sends all of b, waiting for room as a slow reader needs; false once the client is gone.
bool send_all(int fd, const Bytes& b, const std::atomic<bool>& stop) {
    // A send may take only part of b, so sent keeps the place. The stop flag is looked at only
    // when the socket has no room.
    size_t sent = 0;
    while (sent < b.size()) {
        long n = platform_send(fd, b.data() + sent, b.size() - sent, true);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        else if (!wait_writable(fd, stop))
            return false;
    }
    return true;
}

// Holds the connection until the client closes it or the peer stops.
void hold(int fd, const std::atomic<bool>& stop) {
    // Whatever the client still sends is read and thrown away; a read of 0 bytes or less ends the
    // wait.
    while (!stop) {
        PlatformPollFd p = platform_poll_entry(fd, POLLIN);
        int r = platform_poll(&p, 1, kPollMs);
        unsigned char b[256];
        if (r > 0 && platform_recv(fd, b, sizeof b, true) <= 0)
            return;
    }
}

// Sends valid messages one byte every 100 ms, so an 82-byte job message takes about 8 seconds
// although data never stops arriving. The flag is tested before each byte, which keeps shutdown
// short.
void drip(int fd, uint16_t code, const std::atomic<bool>& stop) {
    for (uint64_t n = 0; !stop; ++n) {
        for (unsigned char byte : endless_message(code, n)) {
            if (stop || platform_send(fd, &byte, 1, false) != 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// n runs on from batch to batch, so the numbering never restarts. A batch ends with the message
// that reaches 65536 bytes: 800 job messages of 82 bytes make 65600.
void flood(int fd, uint16_t code, const std::atomic<bool>& stop) {
    for (uint64_t n = 0; !stop;) {
        Bytes batch;
        while (batch.size() < 65536) {
            Bytes m = endless_message(code, n++);
            batch.insert(batch.end(), m.begin(), m.end());
        }
        if (!send_all(fd, batch, stop))
            return;
    }
}

// Announces a payload of 4294967295 bytes and then sends zeros until the client is gone, or until
// the peer stops while the socket is full.
void huge(int fd, const std::atomic<bool>& stop) {
    if (!send_all(fd, {0xff, 0xff, 0xff, 0xff}, stop))
        return;
    const Bytes zeros(65536, 0);
    while (send_all(fd, zeros, stop)) {
    }
}

} // namespace

std::vector<unsigned char> large_job_list(size_t jobs) {
    Bytes out;
    // A framed job record is 4 + 78 = 82 bytes. The closing message takes 6, so two jobs give 170
    // bytes and none gives just those 6.
    out.reserve((jobs + 1) * 82);
    for (size_t n = 0; n < jobs; ++n) {
        Bytes m = job_message(n);
        out.insert(out.end(), m.begin(), m.end());
    }
    Bytes end = frame({207, 0});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

const char* misbehaviour_name(Misbehaviour how) {
    switch (how) {
    case Misbehaviour::Drip:
        return "drip";
    case Misbehaviour::Flood:
        return "flood";
    case Misbehaviour::Stall:
        return "stall";
    case Misbehaviour::Huge:
        return "huge";
    }
    return "?";
}

// Port 0 lets the system choose a free port, which getsockname then reads back. The socket listens
// before the thread starts, so clients can connect as soon as the constructor returns.
MisbehavingPeer::MisbehavingPeer(Misbehaviour how) : how_(how) {
    listen_fd_ = platform_tcp_socket(false);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        listen(listen_fd_, 16) != 0)
        throw std::runtime_error("bind");
    socklen_t len = sizeof sa;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

MisbehavingPeer::~MisbehavingPeer() {
    // The order matters: once the acceptor has ended, no connection can be added while the list is
    // joined. serve never takes the mutex, so joining under the lock cannot deadlock.
    stop_ = true;
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (std::thread& t : connections_)
        t.join();
    platform_close_socket(listen_fd_);
}

std::string MisbehavingPeer::server_text() const {
    return std::to_string(port_) + "@127.0.0.1";
}

void MisbehavingPeer::accept_loop() {
    while (!stop_) {
        PlatformPollFd p = platform_poll_entry(listen_fd_, POLLIN);
        // Polls with a timeout rather than waiting in accept, so that the loop gets back to the
        // stop flag.
        if (platform_poll(&p, 1, kPollMs) <= 0)
            continue;
        sockaddr_in from{};
        int fd = platform_accept(listen_fd_, &from);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        // A finished thread stays in the list until the destructor joins it.
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void MisbehavingPeer::serve(int fd) {
    platform_set_nonblocking(fd, false);
    uint16_t code = read_request_code(fd);
    // Answered properly in every mode, so that a client gets past the version check and meets the
    // misbehaviour on its next connection. Code 0, no usable request, just closes.
    if (code == 112) {
        send_all(fd, version_reply(), stop_);
    } else if (code != 0) {
        switch (how_) {
        case Misbehaviour::Drip:
            drip(fd, code, stop_);
            break;
        case Misbehaviour::Flood:
            flood(fd, code, stop_);
            break;
        case Misbehaviour::Stall:
            hold(fd, stop_);
            break;
        case Misbehaviour::Huge:
            huge(fd, stop_);
            break;
        }
    }
    platform_close_socket(fd);
}
