// Server texts in every list of the license pages, as the widgets show them: ASCII, UTF-8 and
// Windows-1252 lines side by side. The replies are written out byte by byte; the names the
// user picks go back to the server as the server sent them.
#include "app/app_state.h"
#include "app/servers/server_handlers.h"
#include "app/servers/server_pages.h"
#include "app/servers/vendor_details.h"
#include "client/md5.h"
#include "hand_framed.h"
#include "manager_world.h"
#include "qzapi_wx/src/qzwxlist.h"
#include "qzapi_wx/src/wxapi.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

void addItem(Bytes& b, const std::string& text) {
    b.push_back(static_cast<unsigned char>((text.size() + 1) & 0xff));
    b.push_back(static_cast<unsigned char>((text.size() + 1) >> 8));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

// Code 236 or 237 and its items.
Bytes itemsMessage(unsigned char code, const std::vector<std::string>& items) {
    Bytes m = {code, 0};
    for (const std::string& item : items)
        addItem(m, item);
    m.insert(m.end(), {0, 0});
    return hand_framed(m);
}

// A job record: 205, user at 2, pid at 11, host at 15, program at 32, start at 49; 78 bytes.
Bytes jobMessage(const std::string& user, uint32_t pid, const std::string& program) {
    Bytes r(78, 0);
    r[0] = 205;
    std::copy(user.begin(), user.end(), r.begin() + 2);
    for (int i = 0; i < 4; ++i)
        r[11 + i] = static_cast<unsigned char>(pid >> (8 * i));
    const std::string host = "ws", start = "Mon Jan  5 09:07";
    std::copy(host.begin(), host.end(), r.begin() + 15);
    std::copy(program.begin(), program.end(), r.begin() + 32);
    std::copy(start.begin(), start.end(), r.begin() + 49);
    return hand_framed(r);
}

// 235, status 0, the lines as items, and the digest of the request's nonce and the reply.
std::vector<PeerStep> detailsReply(const Bytes& request, const std::vector<std::string>& lines) {
    Bytes m = {235, 0, 0, 0};
    for (const std::string& line : lines)
        addItem(m, line);
    m.insert(m.end(), {0, 0});
    Md5Digest d{};
    if (request.size() >= 6)
        md5_of({{request.data() + 2, 4}, {m.data(), m.size()}}, d);
    m.insert(m.end(), d.begin(), d.end());
    return {{hand_framed(m)}};
}

// The items as the live list widget shows them.
Lines nativeLines(SimpleWidget* list) {
    char** texts = nullptr;
    int count = 0;
    qzListGetItems(list->native, &texts, &count);
    Lines lines;
    for (int i = 0; i < count; ++i) {
        lines.emplace_back(texts[i]);
        qzFree(texts[i]);
    }
    qzFree(texts);
    return lines;
}

std::string peerText(const FakePeer& peer) {
    return std::to_string(peer.port) + "@127.0.0.1";
}

bool readAll(int fd, unsigned char* p, size_t n) {
    for (long r = 0; n > 0; p += r, n -= static_cast<size_t>(r))
        if ((r = recv(fd, p, n, 0)) <= 0)
            return false;
    return true;
}

// One port whose connections are answered in turn, each by the code of its request: the job
// lists open one connection per list.
class CodeServer {
  public:
    explicit CodeServer(std::map<int, Bytes> replies) : replies_(std::move(replies)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&sa), len) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            ADD_FAILURE() << "no listening socket";
        port = ntohs(sa.sin_port);
        worker_ = std::thread([this] { serve(); });
    }
    ~CodeServer() {
        shutdown(fd_, SHUT_RDWR); // ends the accept that waits for a further connection
        worker_.join();
        close(fd_);
    }
    int port = 0;

  private:
    void serve() {
        for (int peer; (peer = accept(fd_, nullptr, nullptr)) >= 0; close(peer)) {
            unsigned char prefix[4];
            if (!readAll(peer, prefix, 4))
                continue;
            Bytes request(prefix[0] | prefix[1] << 8);
            if (request.size() < 2 || !readAll(peer, request.data(), request.size()))
                continue;
            const Bytes& reply = replies_[request[0] | request[1] << 8];
            send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }
    std::map<int, Bytes> replies_;
    int fd_ = -1;
    std::thread worker_;
};

// The three kinds of line: ASCII, UTF-8, and Windows-1252 (0xFC is u with diaeresis, 0x80 the
// euro sign).
const std::string kLatin1 = "Latin-1 M\xfc"
                            "ller GmbH \x80";
const std::string kLatin1Shown = "Latin-1 M\xc3\xbcller GmbH \xe2\x82\xac";
const std::string kUtf8 = "UTF-8 M\xc3\xbcller GmbH";

class ServerTextDisplay : public ::testing::Test {
  protected:
    AppState& app = TheAppState();
    void SetUp() override { ASSERT_BUILDER_LIVE(); }
    void TearDown() override { ResetServerChoice(); }
};

} // namespace

TEST_F(ServerTextDisplay, InformationAndSummaryLinesOfEveryKindShow) {
    FakePeer info({{hand_framed("ASCII line\n" + kUtf8 + "\n")}, {hand_framed(kLatin1 + "\n")}});
    SpecifyServer(peerText(info));
    EXPECT_TRUE(BoxesDuring(ShowServerInfo).empty());
    const Lines shown{"ASCII line", kUtf8, kLatin1Shown};
    EXPECT_EQ(nativeLines(app.voraDisplay), shown);
    EXPECT_EQ(nativeLines(app.vendorDisplay), shown);

    FakePeer summary({{hand_framed("cad 10\n")}, {hand_framed(kUtf8 + "\n" + kLatin1 + "\n")}});
    SpecifyServer(peerText(summary));
    EXPECT_TRUE(BoxesDuring(ShowLicenseSummary).empty());
    EXPECT_EQ(nativeLines(app.voraDisplay), (Lines{"cad 10", kUtf8, kLatin1Shown}));
}

TEST_F(ServerTextDisplay, JobLinesOfEveryKindShow) {
    Bytes running;
    for (const Bytes& job :
         {jobMessage("ascii", 1, "cad"), jobMessage("m\xc3\xbcller", 2, "caf\xc3\xa9"),
          jobMessage("m\xfc"
                     "ller",
                     3, "caf\xe9"),
          hand_framed(Bytes{207, 0})})
        running.insert(running.end(), job.begin(), job.end());
    CodeServer server({{105, running}, {106, hand_framed(Bytes{207, 0})}});
    SpecifyServer(std::to_string(server.port) + "@127.0.0.1");
    EXPECT_TRUE(BoxesDuring(ShowLicensesInUse).empty());
    const Lines lines = nativeLines(app.voraDisplay);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "RUNNING");
    EXPECT_EQ(lines[4], "WAITING");
    EXPECT_TRUE(lines[1].starts_with("       1@ws               ascii     cad ")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("       2@ws               m\xc3\xbcller   caf\xc3\xa9 "))
        << lines[2];
    EXPECT_TRUE(lines[3].starts_with("       3@ws               m\xc3\xbcller    caf\xc3\xa9 "))
        << lines[3];
}

TEST_F(ServerTextDisplay, VendorProductAndDetailLinesOfEveryKindShowAndGoBackAsSent) {
    app.notebook->SetPage(app.notebook, 2);
    const std::string vendor = "m\xfc"
                               "ller",
                      product = "r\xe4"
                                "d";
    FakePeer summary(
        {{itemsMessage(236, {"VENDOR=" + vendor, "CUSTOMER=" + kLatin1, "FILE=a"})},
         {itemsMessage(237, {"PRODUCT=" + product, "EXPIRE=never", "DESCRIPTION=d"})},
         {itemsMessage(237, {"PRODUCT=plain", "EXPIRE=never", "DESCRIPTION=" + kUtf8})},
         {hand_framed(Bytes{207, 0})}});
    SpecifyServer(peerText(summary));
    EXPECT_TRUE(BoxesDuring(ShowVendorSummary).empty());
    const Lines lines = nativeLines(app.vendorDisplay);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "m\xc3\xbcller '" + kLatin1Shown + "' (a)");
    EXPECT_TRUE(lines[1].starts_with("   r\xc3\xa4"
                                     "d "))
        << lines[1];
    EXPECT_TRUE(lines[1].ends_with("never   d")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("   plain ")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with("never   " + kUtf8)) << lines[2];

    FakePeer details([](const Bytes& request) {
        return detailsReply(request, {"ASCII detail", kUtf8, kLatin1});
    });
    SpecifyServer(peerText(details));
    ClickItem(app.vendorDisplay, 2);
    details.join();
    // The names go back as the server sent them: 133, nonce, then each name with its length.
    const Bytes names = {7, 0, 'm', 0xfc, 'l', 'l', 'e', 'r', 0, 4, 0, 'r', 0xe4, 'd', 0};
    ASSERT_GE(details.request.size(), 6 + names.size());
    EXPECT_EQ(Bytes(details.request.begin() + 6, details.request.begin() + 6 + names.size()),
              names);
    EXPECT_EQ(nativeLines(app.vendorDisplay),
              (Lines{"VENDOR:m\xc3\xbcller PRODUCT:r\xc3\xa4"
                     "d",
                     "", "ASCII detail", kUtf8, kLatin1Shown, "", "<-- BACK"}));
}

TEST_F(ServerTextDisplay, DeleteNamesAMalformedKeySettingInItsBox) {
    const Bytes jobs = [] {
        Bytes b = jobMessage("ascii", 1, "cad"), end = hand_framed(Bytes{207, 0});
        b.insert(b.end(), end.begin(), end.end());
        return b;
    }();
    CodeServer server({{105, jobs}, {106, hand_framed(Bytes{207, 0})}});
    SpecifyServer(std::to_string(server.port) + "@127.0.0.1");
    ShowLicensesInUse();
    app.voraDisplay->SelectItem(app.voraDisplay, 2, 1);
    setenv("VORA_JOB_END_KEY", "00112233445566778899aabbccddeeZZ", 1);
    const Lines boxes = BoxesDuring(DeleteSelectedJob);
    setenv("VORA_JOB_END_KEY", kTestJobEndKey, 1);
    EXPECT_EQ(boxes, Lines{"KILL ERROR: VORA_JOB_END_KEY is not 32 hexadecimal digits"});
}
