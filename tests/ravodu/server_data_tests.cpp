/*
 * Checks the license data parser and the reply builder in memory, with no server process or
 * socket. Text or the demo file goes in and a ServerData or an error message comes out;
 * answer_request gets raw request bytes and gives either a framed reply or nothing.
 */
#include "client/protocol.h"
#include "client/wire.h"
#include "ravodu/replies.h"
#include "ravodu/server_data.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::optional<ServerData> parse(const std::string& text, std::string* error = nullptr) {
    std::istringstream in(text);
    return parse_license_data(in, error);
}

} // namespace

TEST(ServerData, DemoFileReads) {
    std::string error;
    auto d = read_license_data(RAVODU_DEMO_DATA, &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->server.entry.members[0].host, "localhost");
    EXPECT_EQ(d->server.entry.members[0].port, 31010);
    EXPECT_GE(d->vendors.size(), 3u);
    EXPECT_GE(d->products.size(), 4u);
    EXPECT_FALSE(d->running.empty());
    EXPECT_FALSE(d->waiting.empty());
    EXPECT_EQ(d->running[0].start, "Mon Jan  5 09:07");
}

TEST(ServerData, MalformedLinesNameTheirLine) {
    const char* bad[] = {
        "RUN: a | h | x | p | s", "RUN: a | h | 1",       "VENDOR: v | c",
        "PRODUCT: v | p | e",     "DETAIL: v | nope | x",
    };
    for (const char* line : bad) {
        std::string error;
        EXPECT_FALSE(parse(std::string("# head\n") + line + "\n", &error)) << line;
        EXPECT_EQ(error.rfind("line 2", 0), 0u) << error;
    }
}

TEST(ServerData, OtherLinesAreIgnored) {
    auto d = parse("HOST2: other\nPORT1: 5\nFEATURE whatever\n  PORT: 2000\n");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->server.entry.members[0].port, 2000);
}

TEST(Replies, UnknownCodesAndMalformedRequestsGetNoAnswer) {
    ServerData d;
    std::optional<JobEndKey> key;
    unsigned char unknown[] = {0xe7, 0x03};
    EXPECT_FALSE(answer_request(d, key, unknown, 2));
    // A length of 1 is too short to hold the two-byte code.
    EXPECT_FALSE(answer_request(d, key, unknown, 1));
    unsigned char end_job_short[100] = {110, 0};
    EXPECT_FALSE(answer_request(d, key, end_job_short, sizeof end_job_short));
    unsigned char product_short[] = {133, 0, 1};
    EXPECT_FALSE(answer_request(d, key, product_short, sizeof product_short));
}

// The initializer leaves the last 16 bytes, the digest, zero, which does not match the request.
// The product exists, so the status comes from the digest and not from the lookup.
TEST(Replies, ProductRequestWithBadDigestGetsBadRequestStatus) {
    ServerData d;
    d.products.push_back(Product{"v", "p", "never", "x", {"detail"}});
    unsigned char req[2 + 4 + 2 + 2 + 2 + 2 + 16] = {133, 0,   1, 2, 3, 4,   2,
                                                     0,   'v', 0, 2, 0, 'p', 0};
    auto a = answer_request(d, std::nullopt, req, sizeof req);
    ASSERT_TRUE(a);
    ASSERT_GE(a->bytes.size(), 8u);
    // The reply starts with its 4-byte length, so the code is at 4 and the status at 6.
    EXPECT_EQ(get_u16le(a->bytes.data() + 4), kReplyProductInfo);
    EXPECT_EQ(get_u16le(a->bytes.data() + 6), kProductBadRequest);
}
