/*
 * Exercises the client's requests and the reading of their replies, partly on byte arrays alone
 * and partly over a connection to a fake peer. The network tests build reply payloads by hand,
 * frame them, let the peer send them as steps, then issue a request and read until the end is
 * reported. The peer keeps the request it received, and the tests compare it byte by byte, calling
 * join before they look at it. Ending a job also depends on a key from the environment, which a
 * scoped setting supplies and removes.
 */
#include "client/job_end_key.h"
#include "client/md5.h"
#include "client/net_error.h"
#include "client/protocol.h"
#include "client/requests.h"
#include "client/wire.h"
#include "fake_peer.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

namespace {

// The low byte comes first: 205 becomes the bytes 205, 0.
Bytes code(uint16_t c) {
    return {static_cast<unsigned char>(c & 0xff), static_cast<unsigned char>(c >> 8)};
}

// The length in front counts the closing zero: "A=1" is written as 4, 0, the three characters and
// 0. It has 16 bits, so a text may have at most 65534 characters.
void add_item(Bytes& b, const std::string& text) {
    Bytes len = code(static_cast<uint16_t>(text.size() + 1));
    b.insert(b.end(), len.begin(), len.end());
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

Connection* connect_to(const FakePeer& peer) {
    ServerEntry e = peer.entry();
    int chosen;
    return open_server(&e, -1, 5.0, 5.0, &chosen);
}

// Builds a record that is valid in every field, for tests to alter in one place. It starts as
// zeros, and the texts are copied without a terminator because the zeros behind them serve as one.
// The start text is a std::string so that it can carry a zero in its middle, and at most 17 bytes
// of it are used.
Bytes job_payload(const std::string& start, uint16_t c = 205) {
    Bytes p(job_wire::kSize, 0);
    put_u16le(c, p.data());
    std::memcpy(p.data() + job_wire::kUser, "alice", 5);
    put_u32le(4312, p.data() + job_wire::kPid);
    std::memcpy(p.data() + job_wire::kHost, "ws-alice", 8);
    std::memcpy(p.data() + job_wire::kProgram, "tessaly_cad", 11);
    std::memcpy(p.data() + job_wire::kStart, start.data(), std::min<size_t>(start.size(), 17));
    put_u32le(77, p.data() + job_wire::kExtra3);
    return p;
}

// Sets a job-end key for one test and takes it away again.
struct KeySetting {
    // A null argument sets up the state without any key. The variable for a key file is cleared in
    // both cases, so that a setting of the surrounding environment cannot take the place of the
    // one under test.
    explicit KeySetting(const char* hex) {
        platform_unset_env("VORA_JOB_END_KEY_FILE");
        if (hex)
            platform_set_env("VORA_JOB_END_KEY", hex, true);
        else
            platform_unset_env("VORA_JOB_END_KEY");
    }
    // The variable is removed, not put back to what it was before the test.
    ~KeySetting() { platform_unset_env("VORA_JOB_END_KEY"); }
};

constexpr const char* kKeyHex = "00112233445566778899aabbccddeeff";

} // namespace

struct StartCase {
    const char* text;
    // Months count from 0 and weekdays from Sunday as 0. A part that could not be read is -1,
    // since 0 is a real value for most of them.
    int weekday, month, day, hour, minute;
};

// The parts are read independently. Unknown names in "Xyz Foo 10 12:34" give -1 for weekday and
// month, while day and time are still read. Names are compared with their case, so "mon jan" is
// unknown, and in "Tue Mar" the missing numbers are -1 and not 0.
TEST(JobRecordDecode, StartTimes) {
    const StartCase cases[] = {
        {"Mon Jan  5 09:07", 1, 0, 5, 9, 7},   {"Sat Dec 31 23:59", 6, 11, 31, 23, 59},
        {"Sun Feb 10 00:00", 0, 1, 10, 0, 0},  {"Xyz Foo 10 12:34", -1, -1, 10, 12, 34},
        {"mon jan  5 09:07", -1, -1, 5, 9, 7}, {"", -1, -1, -1, -1, -1},
        {"Tue Mar", 2, 2, -1, -1, -1},
    };
    for (const StartCase& c : cases) {
        JobRecord r;
        Bytes p = job_payload(c.text);
        decode_job_record(p.data(), p.size(), r);
        EXPECT_EQ(r.weekday, c.weekday) << c.text;
        EXPECT_EQ(r.month, c.month) << c.text;
        EXPECT_EQ(r.day, c.day) << c.text;
        EXPECT_EQ(r.hour, c.hour) << c.text;
        EXPECT_EQ(r.minute, c.minute) << c.text;
    }
}

// Every day and month name, each of which the decoder finds in a table of its own.
TEST(JobRecordDecode, EveryDayAndMonthName) {
    // The position in each array is the number the decoder must return, so the order of the names
    // matters.
    const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int d = 0; d < 7; ++d)
        for (int m = 0; m < 12; ++m) {
            const std::string text = std::string(days[d]) + " " + months[m] + " 10 12:34";
            JobRecord r;
            Bytes p = job_payload(text.c_str());
            decode_job_record(p.data(), p.size(), r);
            EXPECT_EQ(r.weekday, d) << text;
            EXPECT_EQ(r.month, m) << text;
        }
}

TEST(JobRecordDecode, FieldsFullWidthAreCutAndShortPayloadReadsZero) {
    Bytes p = job_payload("Mon Jan  5 09:07");
    // Fills the field to its last byte, leaving no zero to end the text. The decoder has to stop
    // at eight characters by itself and must not run into the pid behind it.
    std::memset(p.data() + job_wire::kUser, 'u', job_wire::kUserWidth);
    JobRecord r;
    decode_job_record(p.data(), p.size(), r);
    EXPECT_STREQ(r.user, "uuuuuuuu");
    EXPECT_EQ(r.pid, 4312u);
    EXPECT_STREQ(r.host, "ws-alice");
    EXPECT_STREQ(r.program, "tessaly_cad");
    EXPECT_EQ(r.extra3, 77u);
    JobRecord s;
    // Only the length passed in is shorter; the bytes of the host are still in the buffer. The
    // empty host shows that the decoder goes by the length, while the pid lies before the cut and
    // is read as usual.
    decode_job_record(p.data(), 15, s); // the payload ends where host begins
    EXPECT_EQ(s.pid, 4312u);
    EXPECT_STREQ(s.host, "");
}

// Texts of every length around the word boundaries of a field, with other bytes after the zero.
TEST(JobRecordDecode, FieldsEndAtTheirFirstZeroWhateverFollows) {
    // The loop includes the full width, where a field has no terminator. The host is the wider
    // field, so the user's length is capped separately.
    for (size_t len = 0; len <= job_wire::kHostWidth; ++len) {
        Bytes p = job_payload("Mon Jan  5 09:07");
        // Both fields are first filled with z, so that a decoder reading past the zero would show
        // z in its result instead of finding harmless zeros.
        std::memset(p.data() + job_wire::kUser, 'z', job_wire::kUserWidth);
        std::memset(p.data() + job_wire::kHost, 'z', job_wire::kHostWidth);
        std::memset(p.data() + job_wire::kUser, 'u', std::min(len, job_wire::kUserWidth));
        std::memset(p.data() + job_wire::kHost, 'h', len);
        // The zero is written only while it fits inside the field. At full width it would land in
        // the first byte of the field behind.
        if (len < job_wire::kUserWidth)
            p[job_wire::kUser + len] = 0;
        if (len < job_wire::kHostWidth)
            p[job_wire::kHost + len] = 0;
        JobRecord r;
        decode_job_record(p.data(), p.size(), r);
        EXPECT_EQ(std::string(r.user), std::string(std::min<size_t>(len, 8), 'u')) << len;
        EXPECT_EQ(std::string(r.host), std::string(std::min<size_t>(len, 16), 'h')) << len;
        EXPECT_EQ(r.pid, 4312u);
    }
    // A start text ends at its zero: what follows is not read as day or time.
    JobRecord r;
    // The length of 16 keeps the zero and the eight characters behind it, which a plain literal
    // would lose. Weekday and month stand before the zero and are read, the day stands behind it
    // and must be -1.
    Bytes p = job_payload(std::string("Tue Mar\0 5 09:07", 16));
    decode_job_record(p.data(), p.size(), r);
    EXPECT_STREQ(r.start, "Tue Mar");
    EXPECT_EQ(r.month, 2);
    EXPECT_EQ(r.day, -1);
    EXPECT_EQ(r.minute, -1);
}

TEST(ItemList, NeverReadsPastThePayload) {
    Bytes b;
    add_item(b, "A=1");
    add_item(b, "B=2");
    // The length says 50 but a single byte follows, so the walk has to stop here. The two complete
    // items before it are still delivered.
    b.push_back(50); // an item claiming more bytes than are left
    b.push_back(0);
    b.push_back('x');
    std::vector<std::string> seen;
    for_each_item(b.data(), b.size(), [&](std::string_view s) { seen.emplace_back(s); });
    EXPECT_EQ(seen, (std::vector<std::string>{"A=1", "B=2"}));
}

// Both cases of the hexadecimal letters are accepted. The rejected texts are one digit short, of
// the right length but with a g at the end, and empty.
TEST(JobEndKey, ParsedOnlyAsThirtyTwoHexDigits) {
    EXPECT_TRUE(parse_job_end_key(kKeyHex));
    EXPECT_TRUE(parse_job_end_key("00112233445566778899AABBCCDDEEFF"));
    EXPECT_FALSE(parse_job_end_key("00112233445566778899aabbccddeef"));
    EXPECT_FALSE(parse_job_end_key("00112233445566778899aabbccddeefg"));
    EXPECT_FALSE(parse_job_end_key(""));
}

// Codes 205 and 206 both carry a record and the reader keeps the code in it, while 207 carries
// none and ends the list.
TEST(JobList, RecordsUntilTheEndMessage) {
    FakePeer peer({{framed(job_payload("Mon Jan  5 09:07"))},
                   {framed(job_payload("Tue Feb 17 14:30", 206))},
                   {framed(code(207))}});
    Connection* c = connect_to(peer);
    ASSERT_EQ(request_run_list(c), kRequestSent);
    JobRecord r;
    ASSERT_EQ(read_job_record(c, &r), kReadOne);
    EXPECT_EQ(r.code, 205);
    ASSERT_EQ(read_job_record(c, &r), kReadOne);
    EXPECT_EQ(r.code, 206);
    EXPECT_EQ(r.month, 1);
    EXPECT_EQ(read_job_record(c, &r), kReadEnd);
    peer.join();
    // The request consists of its code alone.
    EXPECT_EQ(peer.request, code(105));
}

// More records than the receive buffer holds, arriving in pieces that split prefixes and records.
TEST(JobList, LongListInOddPieces) {
    // Each record carries its own index as pid, so that a lost, repeated or misplaced record is
    // noticed at once.
    constexpr uint32_t kCount = 1500;
    Bytes all;
    for (uint32_t i = 0; i < kCount; ++i) {
        Bytes p = job_payload("Sat Dec 31 23:59");
        put_u32le(i, p.data() + job_wire::kPid);
        Bytes f = framed(p);
        all.insert(all.end(), f.begin(), f.end());
    }
    Bytes end = framed(code(207));
    all.insert(all.end(), end.begin(), end.end());
    std::vector<PeerStep> steps;
    // The position moves on by the old piece before the next size is computed. The sizes run 1, 8,
    // 57, 400, 802 and so on, always between 1 and 1999, so the cuts fall at ever different
    // places. A short pause before some of the pieces makes it likelier that they arrive
    // separately.
    for (size_t pos = 0, piece = 1; pos < all.size(); pos += piece, piece = piece * 7 % 1999 + 1)
        steps.push_back({Bytes(all.begin() + pos, all.begin() + std::min(all.size(), pos + piece)),
                         pos % 5 == 0 ? 1ms : 0ms});
    FakePeer peer(steps);
    Connection* c = connect_to(peer);
    ASSERT_EQ(request_run_list(c), kRequestSent);
    JobRecord r;
    uint32_t n = 0;
    while (read_job_record(c, &r) == kReadOne) {
        ASSERT_EQ(r.pid, n);
        ASSERT_STREQ(r.host, "ws-alice");
        ASSERT_EQ(r.minute, 59);
        ++n;
    }
    // The loop also ends on an error, so the count is needed to show that the list was read
    // completely.
    EXPECT_EQ(n, kCount);
    peer.join();
}

TEST(JobList, EmptyListClosedAtOnce) {
    // The peer has nothing to send and closes. The reader takes a connection closed before the
    // first record as an empty list, not as a failure.
    FakePeer peer(std::vector<PeerStep>{});
    Connection* c = connect_to(peer);
    ASSERT_EQ(request_wait_list(c), kRequestSent);
    JobRecord r;
    EXPECT_EQ(read_job_record(c, &r), kReadEnd);
    peer.join();
    EXPECT_EQ(peer.request, code(106));
}

// Messages are joined until one ends in a newline, so the first three give one line. A newline
// inside a message does not split it: "first\nsecond\n" comes back as one text without its last
// newline.
TEST(InfoLines, SplitOverMessagesAndTwoInOne) {
    FakePeer peer({{framed_text("VORA ")},
                   {framed_text("server ")},
                   {framed_text("one\n")},
                   {framed_text("first\nsecond\n")}});
    Connection* c = connect_to(peer);
    ASSERT_EQ(request_server_info(c), kRequestSent);
    char text[512];
    ASSERT_EQ(read_info_line(c, text, sizeof text), kReadOne);
    EXPECT_STREQ(text, "VORA server one");
    ASSERT_EQ(read_info_line(c, text, sizeof text), kReadOne);
    EXPECT_STREQ(text, "first\nsecond");
    EXPECT_EQ(read_info_line(c, text, sizeof text), kReadEnd);
}

TEST(InfoLines, CutToTheCallersBufferAndEmptyMessageEnds) {
    FakePeer peer({{framed_text("abcdefgh\n")}, {framed({})}});
    Connection* c = connect_to(peer);
    ASSERT_EQ(request_server_info(c), kRequestSent);
    // Room for three characters and the zero. The rest of the line is dropped, so the next read
    // does not return "defgh" but goes on to the empty message, which ends the list.
    char text[4];
    ASSERT_EQ(read_info_line(c, text, sizeof text), kReadOne);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(read_info_line(c, text, sizeof text), kReadEnd);
}

// Here each message is a text of its own and needs no newline at its end, unlike the information
// lines.
TEST(Summary, OptionAndTextBlocks) {
    FakePeer peer({{framed_text("Product  Licenses")}, {framed_text("cad  10")}});
    Connection* c = connect_to(peer);
    ASSERT_EQ(request_license_summary(c, 7), kRequestSent);
    char text[256];
    ASSERT_EQ(read_summary_text(c, text, sizeof text), kReadOne);
    EXPECT_STREQ(text, "Product  Licenses");
    ASSERT_EQ(read_summary_text(c, text, sizeof text), kReadOne);
    EXPECT_STREQ(text, "cad  10");
    EXPECT_EQ(read_summary_text(c, text, sizeof text), kReadEnd);
    peer.join();
    // The option passed as 7 is sent as 1, in two bytes behind the code 132.
    EXPECT_EQ(peer.request, (Bytes{132, 0, 1, 0}));
}

// Code 236 describes a vendor and 237 a product, and each gives one line in its own format. Among
// repeated keys the last one counts, so "old" gives way to "tessaly", and the unknown key OTHER is
// ignored. A vendor without customer or file shows the text (null) in their places.
TEST(VendorLines, FormatsKnownKeysAndNullForMissing) {
    Bytes vendor = code(236);
    add_item(vendor, "VENDOR=tessaly");
    Bytes full = code(236);
    add_item(full, "FILE=a.lic");
    add_item(full, "OTHER=skip");
    add_item(full, "VENDOR=old");
    add_item(full, "VENDOR=tessaly");
    add_item(full, "CUSTOMER=Northwind");
    Bytes product = code(237);
    add_item(product, "PRODUCT=tessaly_cad");
    add_item(product, "EXPIRE=31-dec-2026");
    add_item(product, "DESCRIPTION=CAD");
    FakePeer peer({{framed(vendor)}, {framed(full)}, {framed(product)}, {framed(code(207))}});
    Connection* c = connect_to(peer);
    ASSERT_EQ(request_vendor_list(c), kVendorListSent);
    char text[512];
    ASSERT_EQ(read_vendor_line(c, text, sizeof text), kReadOne);
    EXPECT_STREQ(text, "tessaly '(null)' ((null))");
    ASSERT_EQ(read_vendor_line(c, text, sizeof text), kReadOne);
    EXPECT_STREQ(text, "tessaly 'Northwind' (a.lic)");
    ASSERT_EQ(read_vendor_line(c, text, sizeof text), kReadOne);
    // The product name is padded to 32 columns: 11 characters and 21 spaces.
    EXPECT_EQ(std::string(text),
              "   " + std::string("tessaly_cad") + std::string(21, ' ') + " 31-dec-2026   CAD");
    EXPECT_EQ(read_vendor_line(c, text, sizeof text), kReadEnd);
    EXPECT_EQ(request_vendor_list(nullptr), kVendorListNoConnection);
    EXPECT_EQ(read_vendor_line(nullptr, text, sizeof text), kReadEnd);
}

// The product reply carries a digest over the request's nonce, so it is made from the request.
Bytes product_reply(const Bytes& request, int items, bool good_digest) {
    // The order is code, status, items, a zero length that ends the items, and the digest. The
    // status of 3 is what the request function returns when the digest is right.
    Bytes r = code(235);
    Bytes status = code(3);
    r.insert(r.end(), status.begin(), status.end());
    for (int i = 0; i < items; ++i)
        add_item(r, "line " + std::to_string(i));
    r.push_back(0);
    r.push_back(0);
    Md5Digest d;
    // The digest covers the four bytes of the nonce, taken from offset 2 of the request, and then
    // the reply built so far. It must therefore be computed before the digest itself is appended.
    md5_of(
        {std::span<const unsigned char>(request.data() + 2, 4), std::span<const unsigned char>(r)},
        d);
    // One changed bit is enough to make the digest wrong, while the length and all the items stay
    // as they should be.
    if (!good_digest)
        d[0] ^= 1;
    r.insert(r.end(), d.begin(), d.end());
    return r;
}

TEST(ProductInfo, DigestAndItemLimit) {
    struct Case {
        int items;
        bool good;
        int result;
        // The number of items the caller gets. Of 25 items sent only the first 19 are kept, and
        // with a wrong digest none is.
        int stored;
    };
    for (Case k :
         {Case{3, true, 3, 3}, Case{25, true, 3, 19}, Case{3, false, kProductInfoBadDigest, 0}}) {
        // The peer gets a function instead of fixed steps, because the reply can be made only once
        // the nonce in the request is known.
        FakePeer peer([k](const Bytes& req) {
            return std::vector<PeerStep>{{framed(product_reply(req, k.items, k.good))}};
        });
        char* items[kProductItemSlots];
        int r = request_product_info(connect_to(peer), "tessaly", "cad", items);
        EXPECT_EQ(r, k.result) << k.items;
        int stored = 0;
        // A null pointer ends the items. The check of the index comes first so that a completely
        // filled array is not read beyond its end.
        while (stored < kProductItemSlots && items[stored])
            ++stored;
        EXPECT_EQ(stored, k.stored) << k.items;
        if (stored) {
            EXPECT_STREQ(items[stored - 1], ("line " + std::to_string(stored - 1)).c_str());
        }
        free_product_items(items);
        peer.join();
        // Layout: code, nonce, both names with their lengths, and a digest over all before it.
        const Bytes& q = peer.request;
        // The 26 bytes are 2 for the code, 4 for the nonce, twice 2 for the lengths and 16 for the
        // digest. The first name thus starts at 8, the second length at 8 + 8 = 16, and the digest
        // at 38 - 16 = 22.
        ASSERT_EQ(q.size(), 26u + 8 + 4); // names counted with their zero bytes
        EXPECT_EQ(get_u16le(q.data()), 133);
        EXPECT_EQ(get_u16le(q.data() + 6), 8);
        EXPECT_STREQ(reinterpret_cast<const char*>(q.data() + 8), "tessaly");
        EXPECT_EQ(get_u16le(q.data() + 16), 4);
        Md5Digest d;
        md5_of({std::span<const unsigned char>(q.data(), q.size() - 16)}, d);
        EXPECT_TRUE(md5_equal(d.data(), q.data() + q.size() - 16));
    }
}

TEST(ProductInfo, WrongCodeShortReplyAndRefusedNames) {
    FakePeer wrong({{framed(code(236))}});
    EXPECT_EQ(request_product_info(connect_to(wrong), "v", "p", nullptr), kProductInfoOtherReply);
    Bytes shortish = code(235);
    // The code is right, but 16 bytes cannot hold code and status as well as a digest. Such a
    // reply is reported like one with a wrong digest.
    shortish.resize(16);
    FakePeer short_reply({{framed(shortish)}});
    EXPECT_EQ(request_product_info(connect_to(short_reply), "v", "p", nullptr),
              kProductInfoBadDigest);
    FakePeer unused(std::vector<PeerStep>{});
    std::string long_name(1000, 'n');
    char* items[kProductItemSlots];
    EXPECT_EQ(request_product_info(connect_to(unused), long_name.c_str(), "p", items),
              kProductInfoFailed);
    // The array was not initialised here, so the function must have set it to null even though the
    // name was refused. Callers can then walk the items after a failure as well.
    EXPECT_EQ(items[0], nullptr);
    EXPECT_EQ(request_product_info(nullptr, "v", "p", nullptr), kProductInfoFailed);
}

// The byte behind the code decides: 0 means done, = not found and B denied. Anything else, or a
// reply without that byte, gives kEndJobOtherAnswer.
TEST(EndJob, AnswersAndTheSignedRequest) {
    KeySetting key(kKeyHex);
    struct Case {
        Bytes reply;
        int result;
    };
    const Case cases[] = {{{210, 0, 0}, kEndJobDone},
                          {{210, 0, '='}, kEndJobNotFound},
                          {{210, 0, 'B'}, kEndJobDenied},
                          {{210, 0, 'x'}, kEndJobOtherAnswer},
                          {{210, 0}, kEndJobOtherAnswer}};
    for (const Case& k : cases) {
        FakePeer peer({{framed(k.reply)}});
        EXPECT_EQ(end_job(connect_to(peer), "Alice", 4312, "ws-alice"), k.result);
        peer.join();
        const Bytes& q = peer.request;
        ASSERT_EQ(q.size(), 122u);
        EXPECT_EQ(get_u16le(q.data()), 110);
        // The name was passed as "Alice" and is sent in lower case.
        EXPECT_STREQ(reinterpret_cast<const char*>(q.data() + 66), "alice");
        EXPECT_EQ(get_u32le(q.data() + 82), 4312u);
        EXPECT_STREQ(reinterpret_cast<const char*>(q.data() + 86), "ws-alice");
        Md5Digest d;
        // The request has 106 bytes of content and a digest of 16 behind them. The digest is
        // computed again with the same key over the first 106 bytes, so a change to any field in
        // them has to show in it.
        ASSERT_TRUE(job_end_digest(*parse_job_end_key(kKeyHex),
                                   std::span<const unsigned char>(q.data(), 106), d));
        EXPECT_TRUE(md5_equal(d.data(), q.data() + 106));
    }
}

TEST(EndJob, NoReplyAndNoKey) {
    {
        // The block ends this setting before the second half sets up the state without a key.
        KeySetting key(kKeyHex);
        FakePeer silent(std::vector<PeerStep>{});
        EXPECT_EQ(end_job(connect_to(silent), nullptr, 1, "h"), kEndJobNoReply);
    }
    KeySetting none(nullptr);
    FakePeer peer({{framed({210, 0, 0})}});
    EXPECT_EQ(end_job(connect_to(peer), nullptr, 1, "h"), kEndJobNoKey);
    peer.join();
    // Without a key the call gives up before it sends anything, although the peer had an answer
    // ready.
    EXPECT_TRUE(peer.request.empty());
}

TEST(ServerVersion, SinglePrecisionAndErrors) {
    auto version = [](const std::string& t) {
        Bytes r = code(215);
        r.insert(r.end(), t.begin(), t.end());
        r.push_back(0);
        return r;
    };
    char text[64];
    FakePeer v122({{framed(version("1.22 VORA"))}});
    // The function returns single precision, while 1.22 here is a double. As a float 1.22 is about
    // 1.22000003, slightly above the double, so the comparison holds for a server of exactly this
    // version.
    EXPECT_GE(query_server_version(connect_to(v122), text, sizeof text), 1.22);
    EXPECT_STREQ(text, "1.22 VORA");
    FakePeer v121({{framed(version("1.21"))}});
    EXPECT_LT(query_server_version(connect_to(v121), text, sizeof text), 1.22);
    FakePeer wrong({{framed(code(216))}});
    // Errors come back through the same float as the version, so the constants are converted
    // before they are compared.
    EXPECT_EQ(query_server_version(connect_to(wrong), text, sizeof text),
              static_cast<float>(kVersionOtherReply));
    // A reply of one byte is too short for a code. This call also passes no text buffer, with a
    // size of 0.
    FakePeer tiny({{framed({1})}});
    EXPECT_EQ(query_server_version(connect_to(tiny), nullptr, 0),
              static_cast<float>(kVersionShortReply));
    EXPECT_EQ(query_server_version(nullptr, text, sizeof text),
              static_cast<float>(kVersionNoNetwork));
}
