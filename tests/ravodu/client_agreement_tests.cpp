// The stand-in takes what clients send and reads its file as clients read it. Requests and
// files are written out here byte by byte.
#include "client/md5.h"
#include "ravodu/listen_port.h"
#include "ravodu/replies.h"
#include "ravodu/server_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

std::optional<ServerData> parse(const std::string& text, std::string* error = nullptr) {
    std::istringstream in(text);
    return parse_license_data(in, error);
}

constexpr JobEndKey kKey = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                            0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

// 110, machine at 2 (64), user at 66 (9), pid at 82, host at 86 (17), digest at 106 (16).
std::vector<unsigned char> end_job_request(const char* user, uint32_t pid, const char* host) {
    std::vector<unsigned char> r(122, 0);
    r[0] = 110;
    std::memcpy(&r[2], "ws-admin", 8);
    std::memcpy(&r[66], user, std::strlen(user));
    for (int i = 0; i < 4; ++i)
        r[82 + i] = static_cast<unsigned char>(pid >> (8 * i));
    std::memcpy(&r[86], host, std::strlen(host));
    unsigned char sums[15];
    for (int i = 0; i < 15; ++i)
        sums[i] = static_cast<unsigned char>(kKey[i] + kKey[i + 1]);
    Md5Digest d;
    EXPECT_TRUE(md5_of({{kKey.data(), 15}, {r.data(), 106}, {sums, 15}}, d));
    std::memcpy(&r[106], d.data(), 16);
    return r;
}

// The byte at offset 2 of the one reply (after its 4-byte length).
int verdict(ServerData& d, const std::vector<unsigned char>& request) {
    auto a = answer_request(d, kKey, request.data(), request.size());
    EXPECT_TRUE(a);
    return a && a->bytes.size() >= 7 ? a->bytes[6] : -1;
}

} // namespace

TEST(StandInEndJob, UsersCompareAsTheRequestCarriesThem) {
    auto d = parse("ADMIN: Administrator\n"
                   "RUN: JDoe | ws-j | 100 | cad | Mon Jan  5 09:07\n"
                   "RUN: christopher | ws-c | 101 | cad | Mon Jan  5 09:07\n"
                   "RUN: eve | ws-e | 102 | cad | Mon Jan  5 09:07\n"
                   "RUN: eve | ws-e | 103 | cad | Mon Jan  5 09:07\n");
    ASSERT_TRUE(d);
    struct Case {
        const char* user;
        uint32_t pid;
        const char* host;
        int expected;
    };
    const Case cases[] = {
        {"jdoe", 100, "ws-j", 0},       // a capital letter in the name
        {"christop", 101, "ws-c", 0},   // longer than 8 characters
        {"administ", 102, "ws-e", 0},   // an administrator with a long, capitalised name
        {"mallory", 103, "ws-e", 'B'},  // neither the job's user nor an administrator
        {"administ", 103, "ws-x", '='}, // no such job
    };
    for (const Case& c : cases)
        EXPECT_EQ(verdict(*d, end_job_request(c.user, c.pid, c.host)), c.expected) << c.user;
    EXPECT_EQ(d->running.size(), 1u);
}

TEST(StandInData, NamesWithBlanksAreRefusedWithTheirLine) {
    const char* bad[] = {
        "VENDOR: north wind | Customer | n.lic",
        "VENDOR: north\twind | Customer | n.lic",
        "PRODUCT: tessaly | cad pro | never | d",
        "PRODUCT: north wind | cad | never | d",
    };
    for (const char* line : bad) {
        std::string error;
        EXPECT_FALSE(parse(
            std::string("VENDOR: tessaly | Customer with blanks | t.lic\n") + line + "\n", &error))
            << line;
        EXPECT_EQ(error.rfind("line 2: vendor and product names may not hold blanks", 0), 0u)
            << error;
    }
    EXPECT_TRUE(parse("VENDOR: tessaly | Customer with blanks | t.lic\n"
                      "PRODUCT: tessaly | cad | never | a description with blanks\n"));
}

struct PortCase {
    const char* file;
    int port; // 0: refused
    const char* reason;
};

TEST(StandInData, ListensWhereClientsOfTheSameFileGo) {
    const PortCase cases[] = {
        {"HOST: ws-a\nPORT: 31010   # main\n", 31010, "port 31010 from the PORT line of member 1"},
        {"HOST: ws-a\nPORT: 2718x\n", 2718, "port 2718 from the PORT line of member 1"},
        {"HOST:\nPORT: 2000\n", 2000, "port 2000 from the PORT line of member 1"},
        {"HOST1: ws-a\nPORT1: 27001\nHOST2: ws-b\nPORT2: 27002\n", 27001, "member 1"},
        {"HOST1: ws-a\nPORT1: 27001\nHOST2: localhost\nPORT2: 27002\n", 27002,
         "port 27002 from the PORT line of member 2 of server_data (its HOST localhost is this "
         "machine)"},
        {"\tHOST3: ws-c\nPORT3: 5\n", 31010,
         "default port 31010: member 1 of server_data names no port; clients ignore this "
         "server_data: member 1 has no HOST line"},
        {"HOST: ws-a\nPORT: none\n", 31010, "default port 31010"},
        {"INFO: nothing else\n", 31010, "it has no HOST line"},
        {"HOST: ws-a\nPORT: 70000\n", 0, "names 70000, outside 1 to 65535"},
        {"HOST: ws-a\r\nPORT: 4000\r\n", 4000, "from the PORT line of member 1"},
    };
    for (const PortCase& c : cases) {
        std::string error;
        auto d = parse(c.file, &error);
        ASSERT_TRUE(d) << c.file << error;
        auto chosen = choose_listen_port(d->server, {"localhost"}, &error);
        if (c.port == 0) {
            EXPECT_FALSE(chosen) << c.file;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(chosen) << c.file << error;
        EXPECT_EQ(chosen->port, c.port) << c.file;
        EXPECT_NE(chosen->reason.find(c.reason), std::string::npos) << chosen->reason;
    }
}

TEST(StandInData, HostAndPortLinesReadLikeTheClientsFile) {
    // A line longer than a piece is read in pieces, as the clients read it: the second
    // piece here is a PORT line of its own.
    std::string file = "HOST: ws-a\nINFO: " + std::string(127 - 6, 'x') + "PORT: 4242\n";
    auto d = parse(file);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->server.entry.members[0].port, 4242);
    EXPECT_EQ(d->info.size(), 1u);
}
