// RAVODU.EXE spoken to over a plain socket with requests written out by hand, its replies
// taken apart at the offsets of the protocol's tables. Nothing here goes through the client's
// code or layout constants, so a layout the client and the stand-in misread alike still fails.
#include "job_end_example.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::string_literals;
using Messages = std::vector<std::string>;

namespace {

const char* kData = "HOST: localhost\n"
                    "VERSION: 1.22 stand-in\n"
                    "ADMIN: boss\n"
                    "INFO: first line\n"
                    "INFO: second line\n"
                    "SUMMARY: cad 10 licenses\n"
                    "VENDOR: tessaly | Northwind | t.lic\n"
                    "PRODUCT: tessaly | cad | 31-dec-2026 | CAD modeller\n"
                    "DETAIL: tessaly | cad | Licenses: 10\n"
                    "DETAIL: tessaly | cad | Version: 2025.1\n"
                    "RUN: alice | ws-alice | 4312 | cad | Mon Jan  5 09:07\n"
                    "RUN: abcdefgh | host-sixteen-chr | 67305985 | program-16-chars | "
                    "Thu Apr 30 23:59\n"
                    "WAIT: erin | ws-erin | 5120 | cad | Fri May  1 10:00\n";

std::string u32le(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

uint32_t get_u32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

uint16_t get_u16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

std::string md5(const std::string& bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char*>(d), n);
}

// Sends one framed request and reads everything until the server closes, within 20 s.
std::string exchange(int port, const std::string& payload) {
    std::string got;
    int fd = raw_connect(port);
    if (fd < 0)
        return got;
    std::string out = u32le(static_cast<uint32_t>(payload.size())) + payload;
    send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
            break;
        char buf[4096];
        long n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return got;
}

// The payloads of a stream of framed messages; a message cut short fails the test.
Messages split(const std::string& stream) {
    Messages m;
    size_t pos = 0;
    while (pos < stream.size()) {
        EXPECT_GE(stream.size() - pos, 4u) << "a whole length prefix";
        if (stream.size() - pos < 4)
            break;
        uint32_t n = get_u32(stream, pos);
        EXPECT_LE(n, stream.size() - pos - 4) << "the payload its prefix announces";
        m.push_back(stream.substr(pos + 4, n));
        pos += 4 + n;
    }
    return m;
}

// The item texts of a list starting at `at`: u16 length, that many bytes ending in a zero.
Messages items(const std::string& m, size_t at) {
    Messages out;
    while (at + 2 <= m.size()) {
        size_t n = get_u16(m, at);
        if (n == 0)
            break;
        at += 2;
        EXPECT_LE(at + n, m.size());
        EXPECT_EQ(m[at + n - 1], '\0');
        out.push_back(m.substr(at, n - 1));
        at += n;
    }
    return out;
}

using job_end_example::field;

struct RavoduWire : ::testing::Test {
    RavoduProcess server;
    void SetUp() override { ASSERT_TRUE(server.start(kData, {}, job_end_example::kKeyHex)); }
    Messages ask(const std::string& payload) { return split(exchange(server.port, payload)); }
};

} // namespace

TEST_F(RavoduWire, JobRecordsAtTheirOffsets) {
    // Code, user (9), pid, host (17), program (17) and start (17); the numbers after it are the
    // stand-in's own and zero.
    Messages run = ask("\x69\x00"s);
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[0], "\xcd\x00"s + field("alice", 9) + "\xd8\x10\x00\x00"s +
                          field("ws-alice", 17) + field("cad", 17) + "Mon Jan  5 09:07\0"s +
                          std::string(12, '\0'));
    EXPECT_EQ(run[1], "\xcd\x00"s + "abcdefgh\0"s + "\x01\x02\x03\x04"s + "host-sixteen-chr\0"s +
                          "program-16-chars\0"s + "Thu Apr 30 23:59\0"s + std::string(12, '\0'));
    EXPECT_EQ(run[2], "\xcf\x00"s);
    Messages wait = ask("\x6a\x00"s);
    ASSERT_EQ(wait.size(), 2u);
    EXPECT_EQ(wait[0], "\xce\x00"s + field("erin", 9) + "\x00\x14\x00\x00"s + field("ws-erin", 17) +
                           field("cad", 17) + "Fri May  1 10:00\0"s + std::string(12, '\0'));
    EXPECT_EQ(wait[1], "\xcf\x00"s);
}

// Plain text without a code, lines ending in a newline, however the messages cut them.
TEST_F(RavoduWire, TextRepliesCarryNoCode) {
    std::string info;
    for (const std::string& m : ask("\x7a\x00"s))
        info += m;
    EXPECT_EQ(info, "first line\nsecond line\n");
    EXPECT_EQ(ask("\x84\x00\x00\x00"s), Messages{"cad 10 licenses\n"});
}

TEST_F(RavoduWire, VendorAndProductLinesAsItemLists) {
    Messages m = ask("\x87\x00"s);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(get_u16(m[0], 0), 236);
    EXPECT_EQ(items(m[0], 2), (Messages{"FILE=t.lic", "VENDOR=tessaly", "CUSTOMER=Northwind"}));
    EXPECT_EQ(get_u16(m[1], 0), 237);
    EXPECT_EQ(items(m[1], 2),
              (Messages{"PRODUCT=cad", "DESCRIPTION=CAD modeller", "EXPIRE=31-dec-2026"}));
    EXPECT_EQ(m[2], "\xcf\x00"s);
}

TEST_F(RavoduWire, ProductDetailsSignedOverTheNonce) {
    struct Case {
        std::string product;
        bool signed_request;
        uint16_t status;
        Messages lines;
    };
    const Case cases[] = {
        {"cad", true, 0, {"Licenses: 10", "Version: 2025.1"}},
        {"none", true, 1, {}},
        {"cad", false, 2, {}},
    };
    const std::string nonce = "\x04\x03\x02\x01"s;
    for (const Case& k : cases) {
        std::string req = "\x85\x00"s + nonce + "\x08\x00tessaly\0"s +
                          static_cast<char>(k.product.size() + 1) + '\0' + k.product + '\0';
        std::string digest = md5(req);
        if (!k.signed_request)
            digest[5] ^= 0x10;
        Messages m = ask(req + digest);
        ASSERT_EQ(m.size(), 1u) << k.product;
        const std::string& r = m[0];
        ASSERT_GE(r.size(), 2u + 2 + 2 + 16); // code, status, end of the items, digest
        EXPECT_EQ(get_u16(r, 0), 235);
        EXPECT_EQ(get_u16(r, 2), k.status) << k.product;
        EXPECT_EQ(items(r, 4), k.lines) << k.product;
        std::string body = r.substr(0, r.size() - 16);
        EXPECT_EQ(r.substr(r.size() - 16), md5(nonce + body)) << k.product;
    }
}

TEST_F(RavoduWire, VersionText) {
    EXPECT_EQ(ask("\x70\x00"s), Messages{"\xd7\x00"s + "1.22 stand-in\0"s});
}

// The request worked out by hand is accepted; the same request with any one bit changed, in a
// named field, in the reserved bytes or in the digest, is refused before the job is looked at.
TEST_F(RavoduWire, EndJobAcceptsTheWorkedRequestAndRefusesAnyChangedBit) {
    using namespace job_end_example;
    std::string request = kBody + std::string(kDigest.begin(), kDigest.end());
    ASSERT_EQ(request.size(), 122u);
    for (size_t at : {3, 70, 75, 81, 84, 90, 104, 106, 121}) {
        std::string changed = request;
        changed[at] ^= 0x01;
        Messages m = ask(changed);
        ASSERT_EQ(m.size(), 1u) << at;
        ASSERT_GE(m[0].size(), 3u);
        EXPECT_EQ(m[0][2], 'B') << "bit changed at " << at;
    }
    Messages done = ask(request);
    ASSERT_EQ(done.size(), 1u);
    ASSERT_GE(done[0].size(), 3u);
    EXPECT_EQ(done[0][2], '\0');
    EXPECT_EQ(ask(request)[0][2], '=');
}
