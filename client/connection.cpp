#include "client/connection.h"

#include "client/exchange_bounds.h"
#include "client/net_error.h"
#include "client/reply_bounds.h"
#include "client/wire.h"
#include "platform/socket.h"
#include "platform/user_name.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

using Clock = std::chrono::steady_clock;

void close_socket(Connection* c) {
    platform_close_socket(c->socket);
    c->socket = -1;
}

enum class Wait { Ready, TimedOut, Deadline, Failed };

// Waits until the socket is readable (data or close), at most timeout_ms and never past the
// exchange's deadline. Signals do not end it early; `interrupted`, when not kNetOk, is set as
// the last error when one came.
Wait wait_readable(const Connection* c, int timeout_ms, NetError interrupted = kNetOk) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const bool clipped = c->deadline < end;
    if (clipped)
        end = c->deadline;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        PlatformPollFd p = platform_poll_entry(c->socket, POLLIN);
        int r = platform_poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (r > 0)
            return Wait::Ready;
        if (r == 0)
            return clipped ? Wait::Deadline : Wait::TimedOut;
        if (errno != EINTR)
            return Wait::Failed;
        if (interrupted != kNetOk)
            net_set_error(interrupted);
    }
}

int64_t ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The exchange's deadline passed: a server that sent nothing at all did not answer.
void deadline_passed(const Connection* c) {
    net_set_error(kNetErrDeadline);
    uint64_t seconds = whole_seconds(ms_between(c->exchange_start, c->deadline));
    note_reply_end({c->received ? ReplyBreach::Deadline : ReplyBreach::NoAnswer, seconds, 0});
}

// Before each message: the deadline has not passed.
bool before_deadline(const Connection* c) {
    if (Clock::now() < c->deadline)
        return true;
    deadline_passed(c);
    return false;
}

// A message of `length` announced: within the reader's capacity and the reply's caps, and
// counted. False, with the error and the reply end set, when it is not.
bool admit(Connection* c, size_t length, size_t capacity) {
    if (length > capacity) {
        net_set_error(kNetErrTooLong);
        note_reply_end({ReplyBreach::LongMessage, length, capacity});
        return false;
    }
    if (c->reply_messages >= kMaxReplyMessages || c->reply_bytes + 4 + length > kMaxReplyBytes) {
        net_set_error(kNetErrTooMuch);
        bool messages = c->reply_messages >= kMaxReplyMessages;
        note_reply_end({messages ? ReplyBreach::Messages : ReplyBreach::Bytes, 0,
                        messages ? kMaxReplyMessages : kMaxReplyBytes});
        return false;
    }
    ++c->reply_messages;
    c->reply_bytes += 4 + length;
    return true;
}

// Bytes already received and not yet handed out.
size_t take_buffered(Connection* c, unsigned char* dst, size_t n) {
    size_t k = std::min(n, c->in_end - c->in_pos);
    if (k) {
        std::memcpy(dst, c->in.get() + c->in_pos, k);
        c->in_pos += k;
    }
    return k;
}

// One recv: into dst when the rest is large, else into the buffer. >0, 0 closed, -1 failed.
long recv_some(Connection* c, unsigned char* dst, size_t missing, bool dont_wait) {
    for (;;) {
        long r;
        if (missing >= c->in_size) {
            r = platform_recv(c->socket, dst, missing, dont_wait);
        } else {
            c->in_pos = c->in_end = 0;
            r = platform_recv(c->socket, c->in.get(), c->in_size, dont_wait);
            if (r > 0)
                c->in_end = static_cast<size_t>(r);
        }
        if (r > 0)
            c->received += static_cast<size_t>(r);
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

// recv_or_wait's result when its wait ended without data (recv gives -1 or a length).
constexpr long kNoData = -2;

// Bytes the socket already holds are taken without a wait, so a reply stream costs one system
// call per segment rather than two; only an empty socket is waited on, for at most wait_ms.
// kNoData when the wait ended without data, the error and, past the deadline or without any
// answer, the reply end set.
long recv_or_wait(Connection* c, unsigned char* dst, size_t missing, int wait, WaitCodes codes) {
    long r = recv_some(c, dst, missing, true);
    if (r >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        return r;
    Wait w = wait_readable(c, wait, codes.interrupted);
    if (w == Wait::Deadline) {
        deadline_passed(c);
        return kNoData;
    }
    if (w != Wait::Ready) {
        net_set_error(w == Wait::TimedOut ? codes.timed_out : codes.failed);
        if (w == Wait::TimedOut && c->received == 0)
            note_reply_end({ReplyBreach::NoAnswer, whole_seconds(wait), 0});
        return kNoData;
    }
    return recv_some(c, dst, missing, false);
}

// Reads exactly n bytes. Each wait for the socket lasts at most wait_ms.
bool read_exact(Connection* c, unsigned char* dst, size_t n, int wait, WaitCodes codes) {
    size_t got = take_buffered(c, dst, n);
    while (got < n) {
        long r = recv_or_wait(c, dst + got, n - got, wait, codes);
        if (r == kNoData)
            return false;
        if (r == 0) {
            net_set_error(kNetErrClosed);
            return false;
        }
        if (r < 0) {
            net_set_error(kNetErrRecv);
            return false;
        }
        got +=
            (c->in_end > c->in_pos) ? take_buffered(c, dst + got, n - got) : static_cast<size_t>(r);
    }
    return true;
}

// The length of a framed message of 1 to capacity bytes that lies whole in the buffer, else 0.
inline size_t buffered_message(const Connection* c, size_t capacity) {
    size_t avail = c->in_end - c->in_pos;
    if (!c->framed || avail < 4)
        return 0;
    size_t length = get_u32le(c->in.get() + c->in_pos);
    return length > 0 && length <= capacity && length <= avail - 4 ? length : 0;
}

long read_prefix(Connection* c, uint32_t* length) {
    unsigned char prefix[4];
    size_t got = take_buffered(c, prefix, 4);
    if (got == 0) {
        // Nothing yet: the server is still working on the request.
        if (!read_exact(c, prefix, 1, kFirstByteWaitMs, kFirstByteCodes))
            return -1;
        got = 1;
    }
    if (!read_exact(c, prefix + got, 4 - got, kPrefixRestWaitMs, kPrefixRestCodes))
        return -1;
    *length = get_u32le(prefix);
    return 0;
}

long recv_unframed(Connection* c, unsigned char* dst, size_t capacity) {
    size_t got = take_buffered(c, dst, capacity);
    if (got)
        return static_cast<long>(got);
    Wait w = wait_readable(c, kPayloadWaitMs);
    if (w != Wait::Ready) {
        if (w == Wait::Deadline)
            deadline_passed(c);
        else
            net_set_error(w == Wait::TimedOut ? kNetErrTimeout : kNetErrBadConn);
        return -1;
    }
    long r;
    do
        r = platform_recv(c->socket, dst, capacity, false);
    while (r < 0 && errno == EINTR);
    if (r > 0)
        c->received += static_cast<size_t>(r);
    if (r <= 0)
        net_set_error(r == 0 ? kNetErrClosed : kNetErrRecv);
    return r <= 0 ? -1 : r;
}

bool send_all(int fd, const unsigned char* data, size_t n, int* err) {
    size_t sent = 0;
    while (sent < n) {
        long r = platform_send(fd, data + sent, n - sent, false);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        sent += static_cast<size_t>(r);
    }
    return true;
}

using ResolverAnswer = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// The resolver's IPv4 answer for a name; none, with error 1, when it has none.
ResolverAnswer look_up(const char* name, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    if (!name || !*name || getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
        net_set_error(kNetErrResolve);
        return {nullptr, freeaddrinfo};
    }
    return {found, freeaddrinfo};
}

} // namespace

int net_init() {
    return platform_net_init() ? 1 : 0;
}

std::optional<in_addr> resolve_host(const char* name) {
    net_init();
    in_addr addr{};
    if (name && inet_pton(AF_INET, name, &addr) == 1)
        return addr;
    ResolverAnswer found = look_up(name, 0);
    if (!found)
        return std::nullopt;
    return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
}

std::optional<std::string> resolve_official_name(const char* name) {
    net_init();
    in_addr addr{};
    if (name && inet_pton(AF_INET, name, &addr) == 1)
        return std::string(name);
    ResolverAnswer found = look_up(name, AI_CANONNAME);
    if (!found)
        return std::nullopt;
    return std::string(found->ai_canonname ? found->ai_canonname : name);
}

void conn_set_framed(Connection* conn, int on) {
    if (conn)
        conn->framed = on ? 1 : 0;
}

void conn_limit_deadline(Connection* conn, Clock::time_point until) {
    if (conn)
        conn->limit = std::min(conn->limit, until);
}

long conn_send(Connection* conn, const void* data, size_t length) {
    if (!conn || conn->socket == -1 || length > UINT32_MAX) {
        net_set_error(kNetErrBadConn);
        return -1;
    }
    conn->exchange_start = Clock::now();
    conn->deadline = std::min(conn->limit, conn->exchange_start +
                                               std::chrono::milliseconds(kExchangeDeadlineMs));
    conn->reply_bytes = conn->reply_messages = conn->received = 0;
    note_reply_end({});
    // Prefix and payload leave in one piece, so small messages are not split by Nagle's wait.
    std::vector<unsigned char> frame;
    try {
        frame.resize((conn->framed ? 4 : 0) + length);
    } catch (const std::bad_alloc&) {
        net_set_error(kNetErrNoMemory);
        return -1;
    }
    size_t head = 0;
    if (conn->framed) {
        put_u32le(static_cast<uint32_t>(length), frame.data());
        head = 4;
    }
    if (length)
        std::memcpy(frame.data() + head, data, length);
    int err = 0;
    if (!send_all(conn->socket, frame.data(), frame.size(), &err)) {
        if (err == ENOTCONN)
            close_socket(conn);
        net_set_error(kNetErrSend);
        return -1;
    }
    return static_cast<long>(length);
}

long conn_recv(Connection* conn, void* buffer, size_t capacity) {
    if (!conn || conn->socket == -1) {
        net_set_error(kNetErrBadConn);
        return -1;
    }
    if (!before_deadline(conn))
        return -1;
    auto* dst = static_cast<unsigned char*>(buffer);
    if (size_t n = buffered_message(conn, capacity)) {
        if (!admit(conn, n, capacity))
            return -1;
        std::memcpy(dst, conn->in.get() + conn->in_pos + 4, n);
        conn->in_pos += 4 + n;
        return static_cast<long>(n);
    }
    if (!conn->framed)
        return recv_unframed(conn, dst, capacity);
    uint32_t length = 0;
    if (read_prefix(conn, &length) < 0 || !admit(conn, length, capacity))
        return -1;
    if (length == 0) {
        // An empty message still waits once for the socket to become readable.
        if (conn->in_pos < conn->in_end)
            return 0;
        Wait w = wait_readable(conn, kPayloadWaitMs);
        if (w == Wait::Deadline)
            deadline_passed(conn);
        else if (w != Wait::Ready)
            net_set_error(kNetErrRecv);
        return w == Wait::Ready ? 0 : -1;
    }
    if (!read_exact(conn, dst, length, kPayloadWaitMs, kPayloadCodes))
        return -1;
    return static_cast<long>(length);
}

long conn_recv_view(Connection* conn, void* buffer, size_t capacity, const unsigned char** data) {
    *data = static_cast<const unsigned char*>(buffer);
    if (!conn || conn->socket == -1 || !before_deadline(conn))
        return conn_recv(conn, buffer, capacity);
    if (size_t n = buffered_message(conn, capacity)) {
        if (!admit(conn, n, capacity))
            return -1;
        *data = conn->in.get() + conn->in_pos + 4;
        conn->in_pos += 4 + n;
        return static_cast<long>(n);
    }
    return conn_recv(conn, buffer, capacity);
}

void conn_close(Connection* conn) {
    if (!conn)
        return;
    close_socket(conn);
    delete conn;
}

size_t local_user_name(char* buffer, size_t length) {
    if (!buffer)
        return 0;
    std::string name = platform_user_name().substr(0, 64);
    size_t n = std::min(name.size(), length);
    std::memcpy(buffer, name.data(), n);
    if (n < length)
        buffer[n] = '\0';
    return n;
}
