// The client against bytes written out by hand from the protocol's tables: every offset, width,
// code and digest below is spelled out here, never taken from the client's own layout constants,
// so a layout the client and the stand-in misread alike still fails.
#include "client/job_end_key.h"
#include "client/md5.h"
#include "client/requests.h"
#include "fake_peer.h"
#include "job_end_example.h"
#include "platform/environment.h"
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace std::string_literals;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Connection* connect_to(const FakePeer& peer) {
    ServerEntry e = peer.entry();
    int chosen;
    return open_server(&e, -1, 5.0, 5.0, &chosen);
}

// A running-job record (205), each field filled to its last character and followed at once by
// the next, so a field read one byte off or one byte too wide shows.
const std::string kRunRecord = "\xcd\x00"s           // 0, 2: code 205
                               "abcdefgh\0"s         // 2, 9: user
                               "\x01\x02\x03\x04"s   // 11, 4: pid 0x04030201
                               "host-sixteen-chr\0"s // 15, 17: host
                               "program-16-chars\0"s // 32, 17: program
                               "Thu Apr 30 23:59\0"s // 49, 17: start
                               "\x05\x06"s           // 66, 2: extra1 0x0605
                               "\xee\xee"s           // 68, 2: reserved
                               "\x07\x08\x09\x0a"s   // 70, 4: extra2 0x0a090807
                               "\x0b\x0c\x0d\x0e"s;  // 74, 4: extra3 0x0e0d0c0b

// A waiting-job record (206) with short texts and other bytes after their zeros.
const std::string kWaitRecord = "\xce\x00"s
                                "erin\0zzzz"s
                                "\x00\x14\x00\x00"s // 5120
                                "ws-erin\0zzzzzzzzz"s
                                "cad\0zzzzzzzzzzzzz"s
                                "Fri May  1 10:00\0"s
                                "\x00\x00"s
                                "\x00\x00"s
                                "\xff\xff\xff\xff"s
                                "\x00\x00\x00\x80"s;

const std::string kListEnd = "\xcf\x00"s; // 207

// The recipe of the job-end digest, written out here: MD5 over the first 15 key bytes, the 106
// request bytes, and the 15 sums of neighbouring key bytes.
Md5Digest job_end_recipe(const JobEndKey& key, const Bytes& body) {
    unsigned char sums[15];
    for (int i = 0; i < 15; ++i)
        sums[i] = static_cast<unsigned char>(key[i] + key[i + 1]);
    Md5Digest d{};
    md5_of({std::span<const unsigned char>(key.data(), 15), std::span<const unsigned char>(body),
            std::span<const unsigned char>(sums, 15)},
           d);
    return d;
}

// This machine's name as the end-job request carries it.
std::string machine_name() {
    char host[65] = {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (!platform_net_init() || gethostname(host, 64) != 0 ||
        getaddrinfo(host, nullptr, &hints, &found) != 0)
        return "unknown";
    std::string name = found->ai_canonname ? found->ai_canonname : host;
    freeaddrinfo(found);
    name = name.substr(0, 63);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

} // namespace

TEST(WireBytes, JobRecordsOfBothCodesFieldByField) {
    FakePeer peer(
        {{framed(bytes(kRunRecord))}, {framed(bytes(kWaitRecord))}, {framed(bytes(kListEnd))}});
    ASSERT_EQ(kRunRecord.size(), 78u);
    ASSERT_EQ(kWaitRecord.size(), 78u);
    Connection* c = connect_to(peer);
    ASSERT_EQ(request_run_list(c), kRequestSent);
    JobRecord r;
    ASSERT_EQ(read_job_record(c, &r), kReadOne);
    EXPECT_EQ(r.code, 205);
    EXPECT_STREQ(r.user, "abcdefgh");
    EXPECT_EQ(r.pid, 0x04030201u);
    EXPECT_STREQ(r.host, "host-sixteen-chr");
    EXPECT_STREQ(r.program, "program-16-chars");
    EXPECT_STREQ(r.start, "Thu Apr 30 23:59");
    EXPECT_EQ(r.weekday, 4);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.day, 30);
    EXPECT_EQ(r.hour, 23);
    EXPECT_EQ(r.minute, 59);
    EXPECT_EQ(r.extra1, 0x0605u);
    EXPECT_EQ(r.extra2, 0x0a090807u);
    EXPECT_EQ(r.extra3, 0x0e0d0c0bu);
    ASSERT_EQ(read_job_record(c, &r), kReadOne);
    EXPECT_EQ(r.code, 206);
    EXPECT_STREQ(r.user, "erin");
    EXPECT_EQ(r.pid, 5120u);
    EXPECT_STREQ(r.host, "ws-erin");
    EXPECT_STREQ(r.program, "cad");
    EXPECT_EQ(r.weekday, 5);
    EXPECT_EQ(r.month, 4);
    EXPECT_EQ(r.day, 1);
    EXPECT_EQ(r.hour, 10);
    EXPECT_EQ(r.extra1, 0u);
    EXPECT_EQ(r.extra2, 0xffffffffu);
    EXPECT_EQ(r.extra3, 0x80000000u);
    EXPECT_EQ(read_job_record(c, &r), kReadEnd);
    peer.join();
}

// Each request as it leaves the client, length prefix included.
TEST(WireBytes, FixedRequestsByteForByte) {
    struct Case {
        const char* what;
        RequestResult (*send)(Connection*);
        std::string wire;
    };
    const Case cases[] = {
        {"run list", request_run_list, "\x02\0\0\0\x69\0"s},
        {"wait list", request_wait_list, "\x02\0\0\0\x6a\0"s},
        {"server information", request_server_info, "\x02\0\0\0\x7a\0"s},
        {"summary", [](Connection* c) { return request_license_summary(c, 0); },
         "\x04\0\0\0\x84\0\0\0"s},
        {"summary with an option", [](Connection* c) { return request_license_summary(c, 9); },
         "\x04\0\0\0\x84\0\x01\0"s},
        {"vendor list",
         [](Connection* c) {
             return request_vendor_list(c) == kVendorListSent ? kRequestSent : kRequestFailed;
         },
         "\x02\0\0\0\x87\0"s},
    };
    for (const Case& k : cases) {
        FakePeer peer(std::vector<PeerStep>{});
        Connection* c = connect_to(peer);
        ASSERT_NE(c, nullptr) << k.what;
        EXPECT_EQ(k.send(c), kRequestSent) << k.what;
        conn_close(c);
        peer.join();
        EXPECT_EQ(peer.raw, bytes(k.wire)) << k.what;
    }
    // The version request closes its connection itself.
    FakePeer peer(std::vector<PeerStep>{});
    query_server_version(connect_to(peer), nullptr, 0);
    peer.join();
    EXPECT_EQ(peer.raw, bytes("\x02\0\0\0\x70\0"s)) << "version";
}

TEST(WireBytes, ProductRequestAroundItsNonce) {
    FakePeer peer(std::vector<PeerStep>{});
    request_product_info(connect_to(peer), "tessaly", "cad", nullptr);
    peer.join();
    // Prefix, code, nonce, both names with their lengths and zero bytes, and the digest of all
    // payload bytes before it.
    const Bytes& q = peer.raw;
    ASSERT_EQ(q.size(), 4u + 38);
    EXPECT_EQ(Bytes(q.begin(), q.begin() + 6), bytes("\x26\0\0\0\x85\0"s));
    double nonce = q[6] | q[7] << 8 | q[8] << 16 | uint32_t(q[9]) << 24;
    EXPECT_NEAR(nonce, double(uint32_t(std::time(nullptr))), 5.0); // seconds since 1970
    EXPECT_EQ(Bytes(q.begin() + 10, q.begin() + 26), bytes("\x08\0tessaly\0\x04\0"
                                                           "cad\0"s));
    Md5Digest d;
    md5_of({std::span<const unsigned char>(q.data() + 4, 22)}, d);
    EXPECT_EQ(Bytes(q.begin() + 26, q.end()), Bytes(d.begin(), d.end()));
}

// The recipe above and the client's own signing both give the digest worked out by hand.
TEST(WireBytes, JobEndDigestWorkedExample) {
    using namespace job_end_example;
    ASSERT_EQ(kBody.size(), 106u);
    EXPECT_EQ(job_end_recipe(kKey, bytes(kBody)), kDigest);
    Md5Digest d{};
    ASSERT_TRUE(job_end_digest(kKey, bytes(kBody), d));
    EXPECT_EQ(d, kDigest);
}

TEST(WireBytes, EndJobRequestWhole) {
    platform_set_env("VORA_JOB_END_KEY", job_end_example::kKeyHex, true);
    platform_unset_env("VORA_JOB_END_KEY_FILE");
    FakePeer peer({{framed({0xd2, 0x00, 0x00})}});
    EXPECT_EQ(end_job(connect_to(peer), "ALICE", 4312, "ws-alice"), kEndJobDone);
    platform_unset_env("VORA_JOB_END_KEY");
    peer.join();
    // The user goes in lower case; the machine is this one.
    Bytes body = bytes(job_end_example::body(machine_name(), "alice", "\xd8\x10\0\0"s, "ws-alice"));
    Md5Digest d = job_end_recipe(job_end_example::kKey, body);
    Bytes expected = bytes("\x7a\x00\x00\x00"s);
    expected.insert(expected.end(), body.begin(), body.end());
    expected.insert(expected.end(), d.begin(), d.end());
    EXPECT_EQ(peer.raw, expected);
}
