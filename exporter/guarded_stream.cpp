/*
 * Hands the HTTP library's parser one request from a socket while holding it to its bounds. read()
 * refills a 4096-byte buffer once it is used up, copies out no more than allowed() permits and
 * passes those bytes to account(), which moves the counting from head to body at the blank line.
 * Replies have a deadline of their own, set by the first write. Once the request is over,
 * spoiled() tells from the cut mark and the buffer's remainder whether the connection can go on.
 */
#include "exporter/guarded_stream.h"

#include "platform/socket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on `fd` until `deadline`; false when it passed or the socket failed.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounded up, so that a remainder under a millisecond still waits 1 ms instead of counting
        // as passed.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        PlatformPollFd p = platform_poll_entry(fd, events);
        // A wait of at most a second keeps the cast to int in range; a time-out or EINTR just
        // loops and measures the time left again.
        int n = platform_poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

void address_of(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
                  : getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (rc != 0 || getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv,
                               sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(serv);
}

} // namespace

GuardedStream::GuardedStream(int fd, const StreamBounds& bounds) : fd_(fd), bounds_(bounds) {}

bool GuardedStream::is_readable() const {
    return begin_ < end_ || wait_for(fd_, POLLIN, bounds_.read_deadline);
}

bool GuardedStream::is_writable() const {
    // Before the first write there is no deadline yet, so this const method uses a provisional one
    // without storing it.
    auto deadline = write_deadline_ == Clock::time_point{} ? Clock::now() + bounds_.write_time
                                                           : write_deadline_;
    return wait_for(fd_, POLLOUT, deadline);
}

size_t GuardedStream::allowed() const {
    // With header_lines at 100, the request line and 100 headers make 101 newlines; a 102nd that
    // does not complete the blank line ends the head.
    if (!head_done_)
        return lines_ > bounds_.header_lines + 1 ? 0 : bounds_.head_bytes - head_read_;
    return bounds_.body_bytes - body_read_;
}

// Counts what the parser takes of the head, up to its blank line; the rest is body.
void GuardedStream::account(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (head_done_) {
            ++body_read_;
            continue;
        }
        ++head_read_;
        tail_ = (tail_ << 8) | static_cast<unsigned char>(data[i]);
        lines_ += data[i] == '\n';
        // The last four bytes are CR LF CR LF, or the last two are LF LF from a peer that sends
        // bare newlines.
        head_done_ = tail_ == 0x0d0a0d0au || (tail_ & 0xffffu) == 0x0a0au;
    }
}

ssize_t GuardedStream::read(char* ptr, size_t size) {
    // Bytes already buffered are handed out without a wait, even past the deadline.
    if (begin_ == end_) {
        if (!wait_for(fd_, POLLIN, bounds_.read_deadline)) {
            cut_ = true;
            return -1;
        }
        long n = platform_recv(fd_, buffer_, sizeof buffer_, false);
        if (n <= 0)
            return n;
        begin_ = 0;
        end_ = static_cast<size_t>(n);
    }
    size_t n = std::min({size, end_ - begin_, allowed()});
    if (n == 0) { // a bound: the parser sees the stream end here
        cut_ = true;
        return 0;
    }
    std::memcpy(ptr, buffer_ + begin_, n);
    begin_ += n;
    account(ptr, n);
    return static_cast<ssize_t>(n);
}

ssize_t GuardedStream::write(const char* ptr, size_t size) {
    // Later writes keep this deadline, so a slow reader gains no new time with each piece of the
    // reply.
    if (write_deadline_ == Clock::time_point{})
        write_deadline_ = Clock::now() + bounds_.write_time;
    if (!wait_for(fd_, POLLOUT, write_deadline_))
        return -1;
    return platform_send(fd_, ptr, size, false);
}

void GuardedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    address_of(fd_, true, ip, port);
}

void GuardedStream::get_local_ip_and_port(std::string& ip, int& port) const {
    address_of(fd_, false, ip, port);
}

socket_t GuardedStream::socket() const {
    return static_cast<socket_t>(fd_);
}

bool GuardedStream::spoiled() const {
    return cut_ || begin_ < end_;
}
