/*
 * Puts requests on a connection as framed messages and copies reply text into caller buffers.
 */
#include "client/request_util.h"

#include "client/wire.h"

#include <algorithm>
#include <cstring>

bool send_request(Connection* conn, const unsigned char* payload, size_t length) {
    if (!conn)
        return false;
    conn_set_framed(conn, 1);
    // A partial send counts as a failure too, and the caller must not use the connection after it.
    if (conn_send(conn, payload, length) != static_cast<long>(length)) {
        conn_close(conn);
        return false;
    }
    return true;
}

bool send_code_request(Connection* conn, uint16_t code) {
    unsigned char payload[2];
    put_u16le(code, payload);
    return send_request(conn, payload, sizeof payload);
}

void copy_text(char* text, size_t size, std::string_view value) {
    if (!text || size == 0)
        return;
    // One byte is kept for the terminator: size 4 cuts "abcdef" to "abc".
    size_t n = std::min(value.size(), size - 1);
    std::memcpy(text, value.data(), n);
    text[n] = '\0';
}
