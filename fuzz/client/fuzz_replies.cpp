// The reply readers of the requests over a real socket: the first input byte picks the request,
// the rest is what the server sends before it closes. Every reader must end (the stream is
// finite and each message costs at least its length prefix) and stay within its buffers.
// A product-details reply is signed by the harness over the nonce the client actually sent, so
// the item storage behind the digest check is fuzzed too.
#include "client/connection.h"
#include "client/md5.h"
#include "client/protocol.h"
#include "client/requests.h"
#include "client/wire.h"
#include "fuzz/common/fuzz_input.h"

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A connected client end over a socket pair; `server_fd` receives the other end.
Connection* connection_pair(int& server_fd) {
    int fds[2];
    fuzz_require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "socketpair");
    server_fd = fds[1];
    auto* conn = new Connection;
    conn->in = std::make_unique<unsigned char[]>(65536);
    conn->in_size = 65536;
    conn->socket = fds[0];
    conn->state = 0;
    return conn;
}

// Sends what the server says and ends its side of the stream.
void serve(int fd, const unsigned char* bytes, size_t size) {
    fuzz_require(send(fd, bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size), "send reply");
    shutdown(fd, SHUT_WR);
}

bool read_exactly(int fd, unsigned char* p, size_t n) {
    while (n) {
        ssize_t r = read(fd, p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The server side of a product request: reads the request, then sends `bytes` with the digest of
// their first message made over the request's nonce, and shuts down.
void answer_product(int fd, std::vector<unsigned char> bytes) {
    unsigned char prefix[4];
    std::vector<unsigned char> req;
    if (read_exactly(fd, prefix, 4)) {
        req.resize(get_u32le(prefix));
        if (!read_exactly(fd, req.data(), req.size()))
            req.clear();
    }
    if (req.size() >= 6 && bytes.size() >= 4) {
        size_t length = get_u32le(bytes.data());
        if (length > kDigestSize && length <= bytes.size() - 4) {
            unsigned char* payload = bytes.data() + 4;
            Md5Digest d;
            if (md5_of({std::span<const unsigned char>(req.data() + 2, 4),
                        std::span<const unsigned char>(payload, length - kDigestSize)},
                       d))
                std::memcpy(payload + length - kDigestSize, d.data(), d.size());
        }
    }
    serve(fd, bytes.data(), bytes.size());
}

// Calls read(conn) until it reports the end, which also closes the connection.
template <typename Read> void read_to_end(Connection* conn, size_t size, Read read) {
    for (size_t i = 0; i <= size / 4 + 1; ++i)
        if (read(conn) == kReadEnd)
            return;
    fuzz_require(false, "a reader ends within its stream");
}

// Text readers with an exact-size heap buffer, so that writing past it is caught.
template <typename Reader> void read_texts(Connection* conn, size_t size, Reader reader) {
    std::vector<char> text(40);
    read_to_end(conn, size, [&](Connection* c) {
        ReadResult r = reader(c, text.data(), text.size());
        if (r == kReadOne)
            fuzz_require(std::memchr(text.data(), '\0', text.size()) != nullptr, "terminated");
        return r;
    });
}

void run(int kind, Connection* conn, size_t size) {
    switch (kind) {
    case 0:
    case 1: {
        fuzz_require((kind == 0 ? request_run_list(conn) : request_wait_list(conn)) == kRequestSent,
                     "send");
        JobRecord record;
        read_to_end(conn, size, [&](Connection* c) { return read_job_record(c, &record); });
        break;
    }
    case 2:
        fuzz_require(request_server_info(conn) == kRequestSent, "send");
        read_texts(conn, size, read_info_line);
        break;
    case 3:
        fuzz_require(request_license_summary(conn, 0) == kRequestSent, "send");
        read_texts(conn, size, read_summary_text);
        break;
    case 4:
        fuzz_require(request_vendor_list(conn) == kVendorListSent, "send");
        read_texts(conn, size, read_vendor_line);
        break;
    case 5: {
        char* items[kProductItemSlots];
        int status = request_product_info(conn, "tessaly", "tessaly_cad", items);
        int stored = 0;
        while (stored < kProductItemSlots && items[stored])
            ++stored;
        fuzz_require(stored < kProductItemSlots, "the item slots end with NULL");
        fuzz_require(status >= 0 || stored == 0, "no items from a refused reply");
        free_product_items(items);
        break;
    }
    default: {
        char text[16];
        query_server_version(conn, text, sizeof text);
        fuzz_require(std::memchr(text, '\0', sizeof text) != nullptr, "version terminated");
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    int kind = data[0] % 7;
    int server_fd = -1;
    Connection* conn = connection_pair(server_fd);
    if (kind != 5) {
        serve(server_fd, data + 1, size - 1);
        run(kind, conn, size);
    } else {
        std::thread server(answer_product, server_fd,
                           std::vector<unsigned char>(data + 1, data + size));
        run(kind, conn, size);
        server.join();
    }
    close(server_fd);
    return 0;
}
