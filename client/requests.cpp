#include "client/requests.h"

#include "client/list_exchanges.h"
#include "client/protocol.h"
#include "client/request_util.h"
#include "client/wire.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kInfoArea = 512;

// Three bytes as one number, so a name is found with integer compares: this runs once per job.
constexpr uint32_t pack3(const char* s) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16;
}

// Names of three letters in sixteen places, each in a place of its own, found in one step: the
// place is the top four bits of the name times a multiplier that the table is made with.
struct NameTable {
    uint32_t multiplier = 0;
    uint32_t keys[16] = {};
    int index[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

constexpr unsigned place_of(uint32_t key, uint32_t multiplier) {
    return (key * multiplier) >> 28;
}

template <size_t N> constexpr NameTable make_table(const char* const (&names)[N]) {
    for (uint32_t m = 1; m < (1u << 20); m += 2) {
        NameTable t;
        t.multiplier = m;
        bool apart = true;
        for (size_t i = 0; i < N && apart; ++i) {
            const unsigned p = place_of(pack3(names[i]), m);
            apart = t.keys[p] == 0;
            t.keys[p] = pack3(names[i]);
            t.index[p] = static_cast<int>(i);
        }
        if (apart)
            return t;
    }
    return {};
}

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr NameTable kDays = make_table(kDayNames);
constexpr NameTable kMonths = make_table(kMonthNames);
static_assert(kDays.multiplier != 0 && kMonths.multiplier != 0);

// The index of a name (its three bytes, the first lowest), or -1. An empty slot holds key 0,
// which no name has, with index -1.
int name_index(uint32_t key, const NameTable& table) {
    const unsigned p = place_of(key, table.multiplier);
    return table.keys[p] == key ? table.index[p] : -1;
}

// One or two decimal digits in two bytes (the first lowest); a blank may stand before a single
// digit.
inline int two_digits(uint32_t pair) {
    const uint32_t first = (pair & 0xff) - '0', second = (pair >> 8 & 0xff) - '0';
    if (second > 9)
        return -1;
    if (first <= 9)
        return static_cast<int>(first * 10 + second);
    return (pair & 0xff) == ' ' ? static_cast<int>(second) : -1;
}

// Eight bytes in wire order; one move on little-endian hosts.
uint64_t load_u64le(const unsigned char* p) {
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return v;
}

void store_u64le(uint64_t v, char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
}

// The bytes of v (in wire order) before its first zero byte; the rest become zero.
uint64_t before_zero(uint64_t v, bool& ended) {
    constexpr uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    uint64_t zeros = (v - kLow) & ~v & kHigh; // the lowest flag marks the first zero exactly
    if (!zeros)
        return v;
    ended = true;
    int first = std::countr_zero(zeros) / 8;
    return v & ((uint64_t(1) << (8 * first)) - 1);
}

#ifdef __SSE2__
// Sixteen bytes in one move: those before the first zero byte, zeros from it on.
void copy16_before_zero(char* text, const unsigned char* field) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field));
    const auto zeros =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    const auto first = static_cast<char>(std::countr_zero(zeros | 0x10000u));
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i keep = _mm_cmplt_epi8(index, _mm_set1_epi8(first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text), _mm_and_si128(v, keep));
}
#endif

// A fixed-width field up to its zero byte, cut to the array, which is zero after the text.
// Eight or sixteen bytes at a time: four fields of every record of a list.
template <size_t Width, size_t N> void copy_field(char (&text)[N], const unsigned char* field) {
    static_assert(Width >= N - 1 && (N - 1) % 8 == 0);
#ifdef __SSE2__
    if constexpr (N - 1 == 16) {
        copy16_before_zero(text, field);
        text[N - 1] = '\0';
        return;
    }
#endif
    bool ended = false;
    for (size_t i = 0; i < N - 1; i += 8)
        store_u64le(ended ? 0 : before_zero(load_u64le(field + i), ended), text + i);
    text[N - 1] = '\0';
}

// `start` is zero past its text, so short texts decode as unknown rather than reading past it:
// "Www Mmm dd hh:mm", read as two words.
void decode_start(JobRecord& r) {
    const auto* text = reinterpret_cast<const unsigned char*>(r.start);
    const uint64_t low = load_u64le(text), high = load_u64le(text + 8);
    r.weekday = name_index(static_cast<uint32_t>(low & 0xffffff), kDays);
    r.month = name_index(static_cast<uint32_t>(low >> 32 & 0xffffff), kMonths);
    r.day = two_digits(static_cast<uint32_t>(high & 0xffff));
    r.hour = two_digits(static_cast<uint32_t>(high >> 24 & 0xffff));
    r.minute = two_digits(static_cast<uint32_t>(high >> 48 & 0xffff));
}

} // namespace

void decode_job_record(const unsigned char* payload, size_t length, JobRecord& r) {
    using namespace job_wire;
    if (length < kSize) {
        unsigned char padded[kSize] = {};
        std::memcpy(padded, payload, length);
        decode_job_record(padded, kSize, r);
        return;
    }
    const unsigned char* p = payload;
    r.code = get_u16le(p);
    copy_field<kUserWidth>(r.user, p + kUser);
    r.pid = get_u32le(p + kPid);
    copy_field<kHostWidth>(r.host, p + kHost);
    copy_field<kProgramWidth>(r.program, p + kProgram);
    copy_field<kStartWidth>(r.start, p + kStart);
    r.extra1 = get_u16le(p + kExtra1);
    r.extra2 = get_u32le(p + kExtra2);
    r.extra3 = get_u32le(p + kExtra3);
    decode_start(r);
}

RequestResult request_run_list(Connection* conn) {
    return send_code_request(conn, kReqRunList) ? kRequestSent : kRequestFailed;
}

RequestResult request_wait_list(Connection* conn) {
    return send_code_request(conn, kReqWaitList) ? kRequestSent : kRequestFailed;
}

ReadResult read_job_record(Connection* conn, JobRecord* record) {
    unsigned char buffer[kJobReplyCapacity];
    const unsigned char* p = nullptr;
    long n = conn_recv_view(conn, buffer, sizeof buffer, &p);
    uint16_t code = n >= 2 ? get_u16le(p) : 0;
    if (code != kReplyRunJob && code != kReplyWaitJob) {
        conn_close(conn);
        return kReadEnd;
    }
    if (record)
        decode_job_record(p, static_cast<size_t>(n), *record);
    return kReadOne;
}

RequestResult request_server_info(Connection* conn) {
    return send_code_request(conn, kReqServerInfo) ? kRequestSent : kRequestFailed;
}

ReadResult read_info_line(Connection* conn, char* text, size_t size) {
    char area[kInfoArea];
    size_t used = 0;
    // Every byte of the area may be filled: the newline that ends it is dropped, not terminated.
    while (used == 0 || area[used - 1] != '\n') {
        long n = conn_recv(conn, area + used, sizeof area - used);
        if (n <= 0) {
            conn_close(conn);
            return kReadEnd;
        }
        used += static_cast<size_t>(n);
    }
    copy_text(text, size, std::string_view(area, used - 1));
    return kReadOne;
}

RequestResult request_license_summary(Connection* conn, int option) {
    unsigned char payload[4];
    put_u16le(kReqSummary, payload);
    put_u16le(option ? 1 : 0, payload + 2);
    return send_request(conn, payload, sizeof payload) ? kRequestSent : kRequestFailed;
}

ReadResult read_summary_text(Connection* conn, char* text, size_t size) {
    char p[kSummaryReplyCapacity];
    long n = conn_recv(conn, p, sizeof p);
    if (n <= 0) {
        conn_close(conn);
        return kReadEnd;
    }
    copy_text(text, size, std::string_view(p, static_cast<size_t>(n)));
    return kReadOne;
}

VendorListResult request_vendor_list(Connection* conn) {
    if (!conn)
        return kVendorListNoConnection;
    return send_code_request(conn, kReqVendorList) ? kVendorListSent : kVendorListSendFailed;
}

ReadResult read_vendor_line(Connection* conn, char* text, size_t size) {
    if (!conn || !text)
        return kReadEnd;
    unsigned char p[kVendorReplyCapacity];
    long n = conn_recv(conn, p, sizeof p);
    uint16_t code = n >= 2 ? get_u16le(p) : 0;
    if (code != kReplyVendorLine && code != kReplyProductLine) {
        conn_close(conn);
        return kReadEnd;
    }
    copy_text(text, size, vendor_message_text(vendor_message(p, static_cast<size_t>(n))));
    return kReadOne;
}
