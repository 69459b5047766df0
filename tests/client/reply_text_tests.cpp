// Reading reply texts: the information lines at the edge of their work area, the version number
// as the C library reads it, and texts that are not UTF-8. Replies are written out byte by byte.
#include "client/display_text.h"
#include "client/request_util.h"
#include "client/requests.h"
#include "fake_peer.h"
#include "hand_framed.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

// The index written to chosen is dropped, and a null connection is left for the caller to check.
Connection* connect_to(const FakePeer& peer) {
    ServerEntry e = peer.entry();
    int chosen;
    return open_server(&e, -1, 5.0, 5.0, &chosen);
}

struct InfoCase {
    const char* name;
    // Each string is sent as one framed message.
    std::vector<std::string> messages;
    std::vector<std::string> lines; // what read_info_line returns before the end
};

} // namespace

// The work area holds 512 bytes including the newline, which is not returned. 300 + 211 letters
// and the newline fill it exactly, even when spread over two messages. With 212 letters in the
// second message it would take 513, and no line is returned at all, not even a shortened one.
TEST(InfoLines, TheWholeWorkAreaMayBeFilled) {
    const std::string full(511, 'a');
    const InfoCase cases[] = {
        {"one message of 512 bytes", {full + "\n", "next\n"}, {full, "next"}},
        {"512 bytes in two messages",
         {std::string(300, 'a'), std::string(211, 'a') + "\n"},
         {full}},
        {"513 bytes do not fit", {std::string(300, 'a'), std::string(212, 'a') + "\n"}, {}},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PeerStep> steps;
        for (const std::string& m : c.messages)
            steps.push_back({hand_framed(m)});
        FakePeer peer(steps);
        Connection* conn = connect_to(peer);
        ASSERT_NE(conn, nullptr);
        ASSERT_EQ(request_server_info(conn), kRequestSent);
        std::vector<std::string> got;
        char text[1024];
        // The buffer is larger than any line in the table, so a missing or shorter line can only
        // come from the work area. The loop ends on every result other than kReadOne.
        while (read_info_line(conn, text, sizeof text) == kReadOne)
            got.emplace_back(text);
        EXPECT_EQ(got, c.lines);
    }
}

struct VersionCase {
    std::string text;
    float expected;
};

// Leading white space and a single sign are accepted, and reading stops at the first character
// that cannot continue the number. "+-1.5" has a second sign where a digit is needed, so it counts
// as no number and gives 0.
TEST(ServerVersion, LeadingNumberAsTheCLibraryReadsIt) {
    const VersionCase cases[] = {
        {"1.22 stand-in", 1.22f}, {" \t1.5", 1.5f}, {"\n1.30 after a newline", 1.3f},
        {"\r\v\f 2.0", 2.0f},     {"+1.25", 1.25f}, {"-1.5", -1.5f},
        {"+-1.5", 0.0f},          {"+", 0.0f},      {"v1.22", 0.0f},
    };
    for (const VersionCase& c : cases) {
        // Code 215 with its low byte first, followed by the text and a closing zero.
        Bytes reply = {215, 0};
        reply.insert(reply.end(), c.text.begin(), c.text.end());
        reply.push_back(0);
        char text[64];
        EXPECT_EQ(
            version_from_reply(reply.data(), static_cast<long>(reply.size()), text, sizeof text),
            c.expected)
            << c.text;
        // The text is handed back complete, including the white space and words that the number
        // does not use.
        EXPECT_EQ(text, c.text);
    }
}

struct DecodeCase {
    std::string bytes;
    std::string shown;
};

// A line that is not valid UTF-8 is converted as a whole. The cut sequence \xe2\x82 becomes U+00E2
// and U+201A, because Windows-1252 gives each byte a character of its own. The five bytes without
// a character there keep their value as code point, so \x81 becomes \xc2\x81.
TEST(DisplayText, UTF8AsItIsAnythingElseAsWindows1252LineByLine) {
    const DecodeCase cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"UTF-8 M\xc3\xbcller GmbH", "UTF-8 M\xc3\xbcller GmbH"},
        {"Latin-1 M\xfcller GmbH", "Latin-1 M\xc3\xbcller GmbH"},
        {"\x80 \x8a\x9f \x81\x8d\x8f\x90\x9d",
         "\xe2\x82\xac \xc5\xa0\xc5\xb8 \xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
        {"caf\xc3\xa9\nM\xfcller", "caf\xc3\xa9\nM\xc3\xbcller"}, // each line on its own
        {"overlong \xc0\xaf", "overlong \xc3\x80\xc2\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \xc3\xad\xc2\xa0\xe2\x82\xac"},
        {"cut \xe2\x82", "cut \xc3\xa2\xe2\x80\x9a"},
        {"four \xf0\x9f\x98\x80", "four \xf0\x9f\x98\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(display_text(c.bytes), c.shown) << c.bytes;
        // Has to hold for the rows with broken input too.
        EXPECT_TRUE(valid_utf8(display_text(c.bytes)));
    }
}
