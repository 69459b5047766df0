#include "client/requests.h"

#include "client/protocol.h"
#include "client/request_util.h"
#include "client/wire.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kJobCapacity = 128;
constexpr size_t kInfoArea = 512;
constexpr size_t kSummaryCapacity = 256;
constexpr size_t kVendorCapacity = 512;

// Names are compared as three fixed bytes: this runs once per job of a list.
int name_index(const char* text, const char (*names)[4], int count) {
    for (int i = 0; i < count; ++i)
        if (std::memcmp(text, names[i], 3) == 0)
            return i;
    return -1;
}

// One or two decimal digits; a blank may stand before a single digit.
int two_digits(const char* s) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (s[0] == ' ' && digit(s[1]))
        return s[1] - '0';
    if (digit(s[0]) && digit(s[1]))
        return (s[0] - '0') * 10 + (s[1] - '0');
    return -1;
}

void decode_start(JobRecord& r, std::string_view start) {
    static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Zero-filled, so short texts decode as unknown rather than reading past their end.
    char s[17] = {};
    std::memcpy(s, start.data(), std::min(start.size(), sizeof s - 1));
    r.weekday = name_index(s, days, 7);
    r.month = name_index(s + 4, months, 12);
    r.day = two_digits(s + 8);
    r.hour = two_digits(s + 11);
    r.minute = two_digits(s + 14);
}

std::string value_after(std::string_view item, std::string_view key) {
    return std::string(item.substr(key.size()));
}

} // namespace

void decode_job_record(const unsigned char* payload, size_t length, JobRecord& r) {
    using namespace job_wire;
    unsigned char padded[kSize] = {};
    const unsigned char* p = payload;
    if (length < kSize) {
        std::memcpy(padded, payload, length);
        p = padded;
    }
    r.code = get_u16le(p);
    copy_text(r.user, sizeof r.user, fixed_text(p + kUser, kUserWidth));
    r.pid = get_u32le(p + kPid);
    copy_text(r.host, sizeof r.host, fixed_text(p + kHost, kHostWidth));
    copy_text(r.program, sizeof r.program, fixed_text(p + kProgram, kProgramWidth));
    std::string_view start = fixed_text(p + kStart, kStartWidth);
    copy_text(r.start, sizeof r.start, start);
    r.extra1 = get_u16le(p + kExtra1);
    r.extra2 = get_u32le(p + kExtra2);
    r.extra3 = get_u32le(p + kExtra3);
    decode_start(r, start);
}

int request_run_list(Connection* conn) {
    return send_code_request(conn, kReqRunList) ? 0 : -1;
}

int request_wait_list(Connection* conn) {
    return send_code_request(conn, kReqWaitList) ? 0 : -1;
}

int read_job_record(Connection* conn, JobRecord* record) {
    unsigned char p[kJobCapacity];
    long n = conn_recv(conn, p, sizeof p);
    uint16_t code = n >= 2 ? get_u16le(p) : 0;
    if (code != kReplyRunJob && code != kReplyWaitJob) {
        conn_close(conn);
        return -1;
    }
    if (record)
        decode_job_record(p, static_cast<size_t>(n), *record);
    return 0;
}

int request_server_info(Connection* conn) {
    return send_code_request(conn, kReqServerInfo) ? 0 : -1;
}

int read_info_line(Connection* conn, char* text, size_t size) {
    char area[kInfoArea];
    size_t used = 0;
    // One byte of the area stays free for the terminator.
    while (used == 0 || area[used - 1] != '\n') {
        long n = conn_recv(conn, area + used, sizeof area - 1 - used);
        if (n <= 0) {
            conn_close(conn);
            return -1;
        }
        used += static_cast<size_t>(n);
    }
    copy_text(text, size, std::string_view(area, used - 1));
    return 0;
}

int request_license_summary(Connection* conn, int option) {
    unsigned char payload[4];
    put_u16le(kReqSummary, payload);
    put_u16le(option ? 1 : 0, payload + 2);
    return send_request(conn, payload, sizeof payload) ? 0 : -1;
}

int read_summary_text(Connection* conn, char* text, size_t size) {
    char p[kSummaryCapacity];
    long n = conn_recv(conn, p, sizeof p);
    if (n <= 0) {
        conn_close(conn);
        return -1;
    }
    copy_text(text, size, std::string_view(p, static_cast<size_t>(n)));
    return 0;
}

int request_vendor_list(Connection* conn) {
    if (!conn)
        return -1;
    return send_code_request(conn, kReqVendorList) ? 0 : -2;
}

int read_vendor_line(Connection* conn, char* text, size_t size) {
    if (!conn || !text)
        return -1;
    unsigned char p[kVendorCapacity];
    long n = conn_recv(conn, p, sizeof p);
    uint16_t code = n >= 2 ? get_u16le(p) : 0;
    if (code != kReplyVendorLine && code != kReplyProductLine) {
        conn_close(conn);
        return -1;
    }
    const bool vendor = code == kReplyVendorLine;
    const char* const keys[3] = {vendor ? "FILE=" : "PRODUCT=", vendor ? "VENDOR=" : "DESCRIPTION=",
                                 vendor ? "CUSTOMER=" : "EXPIRE="};
    std::string values[3] = {"(null)", "(null)", "(null)"};
    for_each_item(p + 2, static_cast<size_t>(n) - 2, [&](std::string_view item) {
        for (int k = 0; k < 3; ++k)
            if (item.starts_with(keys[k]))
                values[k] = value_after(item, keys[k]);
    });
    if (vendor)
        std::snprintf(text, size, "%s '%s' (%s)", values[1].c_str(), values[2].c_str(),
                      values[0].c_str());
    else
        std::snprintf(text, size, "   %-32s %s   %s", values[0].c_str(), values[2].c_str(),
                      values[1].c_str());
    return 0;
}
