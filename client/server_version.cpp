#include "client/protocol.h"
#include "client/request_util.h"
#include "client/requests.h"
#include "client/wire.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// The leading decimal number as atof reads it in the C locale (white space of every kind and a
// sign before it), whatever the locale says about decimal points.
double leading_number(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\n\v\f\r");
    if (b == std::string_view::npos)
        return 0;
    // from_chars takes a minus but no plus; a second sign is no number.
    if (s[b] == '+' && ++b < s.size() && s[b] == '-')
        return 0;
    double v = 0;
    std::from_chars(s.data() + b, s.data() + s.size(), v);
    return v;
}

} // namespace

float query_server_version(Connection* conn, char* text, size_t size) {
    if (!net_init() || !conn)
        return kVersionNoNetwork;
    copy_text(text, size, "");
    if (!send_code_request(conn, kReqVersion))
        return kVersionSendFailed;
    static thread_local unsigned char reply[kVersionReplyRoom];
    long n = conn_recv(conn, reply, sizeof reply);
    conn_close(conn);
    return version_from_reply(reply, n, text, size);
}

float version_from_reply(const unsigned char* reply, long n, char* text, size_t size) {
    if (n < 2)
        return kVersionShortReply;
    if (get_u16le(reply) != kReplyVersion)
        return kVersionOtherReply;
    std::string_view version = fixed_text(reply + 2, static_cast<size_t>(n) - 2);
    copy_text(text, size, version);
    return static_cast<float>(leading_number(version));
}
