// The exporter as a program: stand-in servers with data the test writes, fake peers that
// refuse, stall or talk nonsense, and HTTP requests good and bad.
#include "exporter_fixture.h"
#include "exporter_process.h"
#include "fake_peer.h"
#include "file_text.h"
#include "ravodu_process.h"

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Quotes, a backslash and a Latin-1 byte in the texts, which the labels must carry intact.
const char* kData = "VERSION: 1.30 test \"stand-in\"\n"
                    "VENDOR: tess | Nord\xe9 \"Eng\" | c:\\lic\\tess.lic\n"
                    "PRODUCT: tess | cad | 31-dec-2026 | CAD modeller\n"
                    "PRODUCT: tess | mesh | permanent | Mesh\n"
                    "RUN: ann | ws-1 | 100 | cad | Mon Jan  5 09:07\n"
                    "RUN: bob | ws-2 | 101 | cad | Mon Jan  5 09:08\n"
                    "WAIT: cy | ws-3 | 102 | mesh | Mon Jan  5 09:09\n";

const char* kOldData = "VERSION: 1.21 old\n"
                       "VENDOR: orn | Demo | orn.lic\n"
                       "PRODUCT: orn | sim | 01-mar-2026 | Sim\n";

std::string text_of(const RavoduProcess& r) {
    return std::to_string(r.port) + "@127.0.0.1";
}

struct Answer {
    int status = 0;
    std::string body;
};

Answer get(const ExporterProcess& e, const std::string& path, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", e.port);
    client.set_read_timeout(30, 0);
    auto res = client.Get(path, headers);
    return res ? Answer{res->status, res->body} : Answer{};
}

bool has(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}

// promtool's verdict on an exposition text: its exit status and what it said.
std::pair<int, std::string> promtool_check(const std::string& dir, const std::string& text) {
    WriteFile(dir + "/metrics.txt", text);
    std::string cmd =
        "promtool check metrics < '" + dir + "/metrics.txt' > '" + dir + "/promtool.out' 2>&1";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir + "/promtool.out")};
}

// A server that answers every connection with bytes that are no reply, then closes.
struct GarbagePeer {
    int fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread worker;
    GarbagePeer() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 64);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        worker = std::thread([this] {
            while (!stop) {
                int c = accept(fd, nullptr, nullptr);
                if (c < 0)
                    continue;
                // A length prefix far beyond any reply, then noise.
                const unsigned char junk[] = {0xff, 0xff, 0xff, 0x7f, 'G', 'E', 'T', ' ', '/'};
                (void)!send(c, junk, sizeof junk, MSG_NOSIGNAL);
                close(c);
            }
        });
    }
    ~GarbagePeer() {
        stop = true;
        shutdown(fd, SHUT_RDWR);
        int wake = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        connect(wake, reinterpret_cast<sockaddr*>(&a), sizeof a);
        close(wake);
        worker.join();
        close(fd);
    }
};

struct ExporterTest : ExporterFixture {};

TEST_F(ExporterTest, MetricsOfStandInServersPassPromtool) {
    RavoduProcess current, old;
    ASSERT_TRUE(current.start(kData));
    ASSERT_TRUE(old.start(kOldData));
    RefusingPort refusing;
    std::string down = std::to_string(refusing.port) + "@127.0.0.1";
    ASSERT_TRUE(exporter.start({"--server", text_of(current), "--server=" + text_of(old),
                                "--server", down, "--collector.users"},
                               dir))
        << exporter.child.log();
    Answer a = get(exporter, "/metrics");
    ASSERT_EQ(a.status, 200);
    std::string s = "{server=\"" + text_of(current) + "\"";
    std::string o = "{server=\"" + text_of(old) + "\"";
    const std::string expected[] = {
        "vora_up" + s + "} 1\n",
        "vora_up" + o + "} 1\n",
        "vora_up{server=\"" + down + "\"} 0\n",
        "vora_server_info" + s + ",version=\"1.30 test \\\"stand-in\\\"\"} 1\n",
        "vora_server_supported" + s + "} 1\n",
        "vora_server_supported" + o + "} 0\n",
        "vora_jobs" + s + ",product=\"cad\",state=\"running\"} 2\n",
        "vora_jobs" + s + ",product=\"mesh\",state=\"waiting\"} 1\n",
        "vora_jobs" + s + ",product=\"mesh\",state=\"running\"} 0\n",
        "vora_user_jobs" + s + ",product=\"cad\",user=\"bob\",host=\"ws-2\",state=\"running\"} 1\n",
        "vora_vendor_info" + s +
            ",vendor=\"tess\",customer=\"Nord\xc3\xa9 "
            "\\\"Eng\\\"\",file=\"c:\\\\lic\\\\tess.lic\"} 1\n",
        "vora_vendor_products" + s + ",vendor=\"tess\"} 2\n",
        "vora_product_expiry_timestamp_seconds" + s +
            ",vendor=\"tess\",product=\"cad\"} 1798675200\n",
        "vora_product_expiry_timestamp_seconds" + o +
            ",vendor=\"orn\",product=\"sim\"} 1772323200\n",
        "vora_exporter_servers 3\n",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(has(a.body, line)) << line << "\nin\n" << a.body;
    auto [status, said] = promtool_check(dir, a.body);
    EXPECT_EQ(status, 0) << said;
}

TEST_F(ExporterTest, ProbeAsksTheOneTargetWithoutAServerLabel) {
    RavoduProcess current;
    ASSERT_TRUE(current.start(kData));
    ASSERT_TRUE(exporter.start({"--probe.allow=127.0.0.1:*"}, dir)) << exporter.child.log();
    Answer a = get(exporter, "/probe?target=" + std::to_string(current.port) + "%40127.0.0.1");
    ASSERT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "\nvora_up 1\n")) << a.body;
    EXPECT_TRUE(has(a.body, "vora_jobs{product=\"cad\",state=\"running\"} 2\n")) << a.body;
    EXPECT_FALSE(has(a.body, "vora_user_jobs")) << a.body;
    EXPECT_FALSE(has(a.body, "server=\"")) << a.body;
    EXPECT_EQ(promtool_check(dir, a.body).first, 0);
    // A redundant group whose first member refuses answers through the second.
    RefusingPort refusing;
    std::string group = "(" + std::to_string(refusing.port) + "@127.0.0.1 " +
                        std::to_string(current.port) + "@127.0.0.1)";
    a = get(exporter, "/probe?target=" + httplib::detail::encode_query_param(group));
    EXPECT_TRUE(has(a.body, "\nvora_up 1\n")) << a.body;
}

// Whether a connection waits in the queue of a listener that never accepts.
bool connection_queued(const SilentPort& listener) {
    pollfd p{listener.fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// /probe as a port scanner: a listener, a closed port, a group that hides one among allowed
// members and another name of an allowed server. Each is refused alike, before any connection:
// neither the answer nor its time tells an open port from a closed one.
TEST_F(ExporterTest, ProbeRefusesTargetsItWasNotToldWithoutConnecting) {
    RavoduProcess current;
    ASSERT_TRUE(current.start(kData));
    SilentPort listener;
    RefusingPort closed;
    ASSERT_TRUE(exporter.start({"--server", text_of(current)}, dir)) << exporter.child.log();
    std::string open_text = std::to_string(listener.port) + "@127.0.0.1";
    std::string closed_text = std::to_string(closed.port) + "@127.0.0.1";
    const std::string refused[] = {
        open_text,
        closed_text,
        "(" + text_of(current) + " " + open_text + ")",
        std::to_string(current.port) + "@localhost",
        "nowhere.invalid",
    };
    for (const std::string& target : refused) {
        Answer a = get(exporter, "/probe?target=" + httplib::detail::encode_query_param(target));
        EXPECT_EQ(a.status, 403) << target << ": " << a.body;
        EXPECT_TRUE(has(a.body, "not told to probe " + target +
                                    " (--server, --discover or "
                                    "--probe.allow)"))
            << a.body;
        EXPECT_FALSE(has(a.body, "vora_")) << a.body;
    }
    EXPECT_FALSE(connection_queued(listener)) << "the exporter connected to a refused target";
    // The server it was told of is still probed.
    Answer a =
        get(exporter, "/probe?target=" + httplib::detail::encode_query_param(text_of(current)));
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "\nvora_up 1\n")) << a.body;
}

TEST_F(ExporterTest, BadRequestsGetClearErrorsAndNothingElseStops) {
    RavoduProcess current;
    ASSERT_TRUE(current.start(kData));
    ASSERT_TRUE(exporter.start({"--server", text_of(current)}, dir)) << exporter.child.log();
    struct Case {
        std::string path;
        int status;
        std::string says;
    } cases[] = {
        {"/probe", 400, "The target parameter is missing"},
        {"/probe?target=", 400, "The target parameter is missing"},
        {"/probe?target=%28unclosed", 400, "Invalid server string: (unclosed"},
        {"/probe?target=a%20b", 400, "Too many servers specified: a b"},
        {"/probe?target=" + std::string(100 * 1024, 'x'), 414, "URI Too Long"},
        {"/nowhere", 404, "Not Found"},
    };
    for (const Case& c : cases) {
        Answer a = get(exporter, c.path);
        EXPECT_EQ(a.status, c.status) << c.path.substr(0, 40);
        EXPECT_TRUE(has(a.body, c.says)) << a.body;
    }
    // Garbage on the HTTP port: an HTTP error, and the connection ends.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(exporter.port));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const char junk[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not http at all\r\n\r\n";
    ASSERT_GT(send(fd, junk, sizeof junk - 1, MSG_NOSIGNAL), 0);
    std::string reply;
    char buf[512];
    timeval tv{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    for (long n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        reply.append(buf, static_cast<size_t>(n));
    close(fd);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 400")) << reply;
    // Still serving, and the errors are counted.
    Answer after = get(exporter, "/metrics");
    EXPECT_EQ(after.status, 200);
    EXPECT_TRUE(has(after.body, "vora_up{server=\"" + text_of(current) + "\"} 1\n"));
    EXPECT_TRUE(has(after.body, "vora_exporter_failed_requests_total 7\n")) << after.body;
    EXPECT_TRUE(has(get(exporter, "/").body, "href=\"/metrics\""));
}

TEST_F(ExporterTest, ServersThatStallOrTalkNonsenseCostOneTimeoutTogether) {
    RavoduProcess current;
    ASSERT_TRUE(current.start(kData));
    std::vector<std::unique_ptr<SilentPort>> silent;
    std::vector<std::string> flags = {"--scrape.timeout=2s", "--server", text_of(current)};
    for (int i = 0; i < 5; ++i) {
        silent.push_back(std::make_unique<SilentPort>());
        flags.push_back("--server=" + std::to_string(silent.back()->port) + "@127.0.0.1");
    }
    GarbagePeer garbage;
    flags.push_back("--server=" + std::to_string(garbage.port) + "@127.0.0.1");
    ASSERT_TRUE(exporter.start(flags, dir)) << exporter.child.log();
    // Asked one after another the five would take 10 s; side by side they end with the 2 s
    // time-out, well inside the client's 8 s.
    httplib::Client client("127.0.0.1", exporter.port);
    client.set_read_timeout(8, 0);
    auto res = client.Get("/metrics");
    ASSERT_TRUE(res) << "no answer within 8 s";
    EXPECT_TRUE(has(res->body, "vora_up{server=\"" + text_of(current) + "\"} 1\n"));
    for (const auto& p : silent)
        EXPECT_TRUE(
            has(res->body, "vora_up{server=\"" + std::to_string(p->port) + "@127.0.0.1\"} 0\n"));
    EXPECT_TRUE(
        has(res->body, "vora_up{server=\"" + std::to_string(garbage.port) + "@127.0.0.1\"} 0\n"));
    // Prometheus's own time-out shortens the exporter's: 60 s by flag, 1.5 s by the header.
    ExporterProcess patient;
    ASSERT_TRUE(patient.start({"--scrape.timeout=60s", "--server", flags[4].substr(9)}, dir));
    httplib::Client quick("127.0.0.1", patient.port);
    quick.set_read_timeout(8, 0);
    res = quick.Get("/metrics", {{"X-Prometheus-Scrape-Timeout-Seconds", "1.5"}});
    ASSERT_TRUE(res) << "the header did not shorten the scrape";
    EXPECT_TRUE(has(res->body, "} 0\n"));
}

TEST_F(ExporterTest, DiscoversTheServersTheProgramWouldOffer) {
    RavoduProcess current;
    ASSERT_TRUE(current.start(kData));
    setenv("VORA_LICENSE_SERVER", text_of(current).c_str(), 1);
    bool started = exporter.start({"--discover"}, dir);
    unsetenv("VORA_LICENSE_SERVER");
    ASSERT_TRUE(started) << exporter.child.log();
    EXPECT_TRUE(
        has(get(exporter, "/metrics").body, "vora_up{server=\"" + text_of(current) + "\"} 1\n"));
}

TEST_F(ExporterTest, RunsAsAnUnprivilegedUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take a throw-away uid";
    RavoduProcess current;
    ASSERT_TRUE(current.start(kData));
    ChildProcess child;
    ASSERT_TRUE(child.start({"/usr/bin/setpriv", "--reuid=64917", "--regid=64917", "--clear-groups",
                             VORA_EXPORTER_EXE, "--web.listen-address=127.0.0.1:0",
                             "--server=" + text_of(current)},
                            dir, dir + "/nobody.log"));
    auto m = child.wait_for_log(std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"), 20s);
    ASSERT_TRUE(m) << child.log();
    httplib::Client client("127.0.0.1", std::stoi((*m)[1]));
    auto res = client.Get("/probe?target=" + std::to_string(current.port) + "%40127.0.0.1");
    ASSERT_TRUE(res);
    EXPECT_TRUE(has(res->body, "\nvora_up 1\n"));
}

// Another program of the same user listens on the port and lets others share it
// (SO_REUSEPORT): the exporter must not bind beside it and split the port's connections.
TEST_F(ExporterTest, DoesNotShareAPortAnotherProgramListensOn) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(fd, 16), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    std::string at = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    ChildProcess child;
    ASSERT_TRUE(
        child.start({VORA_EXPORTER_EXE, "--web.listen-address=" + at}, dir, dir + "/shared.log"));
    auto m = child.wait_for_log(std::regex("cannot listen on|listening on"), 20s);
    close(fd);
    ASSERT_TRUE(m) << child.log();
    EXPECT_TRUE(has(child.log(), "cannot listen on " + at)) << child.log();
}

TEST(ExporterCommandLine, HelpVersionAndBadFlags) {
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--help", 0, "--web.listen-address"},
        {"--version", 0, "vora_license_exporter, version "},
        {"--bogus", 2, "unknown flag --bogus"},
        {"--server '(unclosed'", 2, "Invalid server string: (unclosed"},
        {"--server 'a b'", 2, "Too many servers specified"},
        {"--scrape.timeout=0", 2, "bad scrape timeout"},
        {"--install-service", 2, "--install-service is for Windows"},
        {"--uninstall-service", 2, "--uninstall-service is for Windows"},
    };
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        std::string cmd =
            std::string(VORA_EXPORTER_EXE) + " " + c.args + " > '" + dir + "/out' 2>&1 < /dev/null";
        int status = std::system(cmd.c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
        EXPECT_TRUE(has(ReadFile(dir + "/out"), c.says))
            << c.args << ": " << ReadFile(dir + "/out");
    }
    std::filesystem::remove_all(dir);
}

} // namespace
