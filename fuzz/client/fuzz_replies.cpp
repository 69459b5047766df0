// The reply readers of the requests over a real socket: the first input byte picks the request,
// the rest is what the server sends before it closes. Every reader must end (the stream is
// finite and each message costs at least its length prefix) and stay within its buffers.
#include "client/connection.h"
#include "client/requests.h"
#include "fuzz/common/fuzz_input.h"

#include <memory>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A connected client end over a socket pair whose server end has sent `bytes` and shut down.
Connection* connection_with_reply(const uint8_t* bytes, size_t size, int& server_fd) {
    int fds[2];
    fuzz_require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "socketpair");
    fuzz_require(write(fds[1], bytes, size) == static_cast<ssize_t>(size), "write reply");
    shutdown(fds[1], SHUT_WR);
    server_fd = fds[1];
    auto* conn = new Connection;
    conn->in = std::make_unique<unsigned char[]>(65536);
    conn->in_size = 65536;
    conn->socket = fds[0];
    conn->state = 0;
    return conn;
}

// Calls read(conn) until it reports the end, which also closes the connection.
template <typename Read> void read_to_end(Connection* conn, size_t size, Read read) {
    for (size_t i = 0; i <= size / 4 + 1; ++i)
        if (read(conn) < 0)
            return;
    fuzz_require(false, "a reader ends within its stream");
}

// Text readers with an exact-size heap buffer, so that writing past it is caught.
template <typename Reader> void read_texts(Connection* conn, size_t size, Reader reader) {
    std::vector<char> text(40);
    read_to_end(conn, size, [&](Connection* c) {
        int r = reader(c, text.data(), text.size());
        if (r >= 0)
            fuzz_require(std::memchr(text.data(), '\0', text.size()) != nullptr, "terminated");
        return r;
    });
}

void run(int kind, Connection* conn, size_t size) {
    switch (kind) {
    case 0:
    case 1: {
        fuzz_require((kind == 0 ? request_run_list(conn) : request_wait_list(conn)) == 0, "send");
        JobRecord record;
        read_to_end(conn, size, [&](Connection* c) { return read_job_record(c, &record); });
        break;
    }
    case 2:
        fuzz_require(request_server_info(conn) == 0, "send");
        read_texts(conn, size, read_info_line);
        break;
    case 3:
        fuzz_require(request_license_summary(conn, 0) == 0, "send");
        read_texts(conn, size, read_summary_text);
        break;
    case 4:
        fuzz_require(request_vendor_list(conn) == 0, "send");
        read_texts(conn, size, read_vendor_line);
        break;
    case 5: {
        char* items[kProductItemSlots];
        request_product_info(conn, "tessaly", "tessaly_cad", items);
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
    int server_fd = -1;
    Connection* conn = connection_with_reply(data + 1, size - 1, server_fd);
    run(data[0] % 7, conn, size);
    close(server_fd);
    return 0;
}
