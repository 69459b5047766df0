// `voralic overview`: the servers the program offers and those named, asked in one run against
// real stand-in servers and servers that stall, each up with what the overview shows or down
// with why, and the named servers bounded in number.
#include "voralic_run.h"

#include "fake_peer.h"
#include "misbehaving_peer.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using Json = nlohmann::json;
using Env = std::map<std::string, std::optional<std::string>>;

const char* const kData = "VERSION: 1.22 VORA stand-in license server\n"
                          "SUMMARY: Product            Licenses  In use  Waiting\n"
                          "SUMMARY: tessaly_cad               10       2        1\n"
                          "VENDOR: tessaly | Northwind Engineering | tessaly_2025.lic\n"
                          "PRODUCT: tessaly | tessaly_cad | 31-dec-2026 | Tessaly CAD modeller\n";

std::string at(int port) {
    return std::to_string(port) + "@127.0.0.1";
}

// Each test has its own directory; discovery offers "localhost" on a refusing port and what
// VORA_LICENSE_SERVER names.
class VoralicOverviewTest : public ::testing::Test {
  protected:
    RefusingPort refusing;
    std::string dir = make_temp_dir();
    Env env{{"HOME", dir},
            {"VORA_FILE", dir + "/VORA_FILE"},
            {"VORA_LICENSE_SERVER_PORT", std::to_string(refusing.port)}};

    ~VoralicOverviewTest() override { std::filesystem::remove_all(dir); }

    VoralicRun run(const std::vector<std::string>& args) { return run_voralic(args, dir, env); }

    Json overview(std::vector<std::string> servers, VoralicRun* out = nullptr) {
        servers.insert(servers.begin(), {"--json", "overview"});
        VoralicRun r = run(servers);
        EXPECT_EQ(r.status, 0) << r.err;
        if (out)
            *out = r;
        Json doc = Json::parse(r.out, nullptr, false);
        EXPECT_TRUE(doc.is_object()) << r.out;
        return doc.is_object() ? doc["servers"] : Json::array();
    }

    // A command's document for one server, as the overview's record must carry it.
    Json asked(const std::string& command, const std::string& server) {
        VoralicRun r = run({"--json", "--server", server, command});
        return Json::parse(r.out, nullptr, false);
    }
};

// The record of `server` in the overview's list; null when there is none.
Json record(const Json& servers, const std::string& server) {
    for (const Json& s : servers)
        if (s["server"] == server)
            return s;
    return nullptr;
}

} // namespace

TEST_F(VoralicOverviewTest, OfferedAndNamedServersUpOrDownWithWhatTheyServe) {
    RavoduProcess offered, named;
    ASSERT_TRUE(offered.start(kData));
    ASSERT_TRUE(named.start(kData));
    RefusingPort gone;
    env["VORA_LICENSE_SERVER"] = at(offered.port);
    // The offered one named again is asked once, as offered.
    Json servers = overview({at(named.port), at(gone.port), at(offered.port)});
    ASSERT_EQ(servers.size(), 4u) << servers.dump(1);
    EXPECT_EQ(servers[0]["server"], "localhost");
    EXPECT_EQ(servers[1]["server"], at(offered.port));
    EXPECT_EQ(servers[2]["server"], at(named.port));
    EXPECT_EQ(servers[3]["server"], at(gone.port));

    struct Expect {
        std::string server;
        bool added;
        bool up;
    };
    for (const Expect& e :
         {Expect{"localhost", false, false}, Expect{at(offered.port), false, true},
          Expect{at(named.port), true, true}, Expect{at(gone.port), true, false}}) {
        SCOPED_TRACE(e.server);
        Json s = record(servers, e.server);
        EXPECT_EQ(s["added"], e.added);
        EXPECT_EQ(s["up"], e.up);
        if (!e.up) {
            EXPECT_EQ(s["failure"], "Failed to open server");
            EXPECT_FALSE(s.contains("summary"));
            continue;
        }
        // Exactly what the commands of one server print.
        EXPECT_EQ(s["version_text"], asked("version", e.server)["version_text"]);
        EXPECT_EQ(s["version"], 1.22);
        EXPECT_EQ(s["summary"], Json({{"lines", asked("summary", e.server)["lines"]}}));
        EXPECT_EQ(s["vendors"], Json({{"lines", asked("vendors", e.server)["lines"]}}));
        EXPECT_EQ(s["summary"]["lines"][1], "tessaly_cad               10       2        1");
    }
}

TEST_F(VoralicOverviewTest, TextLinesSayUpOrDown) {
    RavoduProcess offered;
    ASSERT_TRUE(offered.start(kData));
    env["VORA_LICENSE_SERVER"] = at(offered.port);
    VoralicRun r = run({"overview"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string text = at(offered.port);
    const std::string pad(text.size() - 9, ' ');
    EXPECT_EQ(r.out, "localhost" + pad + "  down  Failed to open server\n" + text +
                         "  up    1.22 VORA stand-in license server\n");
}

TEST_F(VoralicOverviewTest, MoreNamedServersThanTheLimitAreAUsageError) {
    std::vector<std::string> args{"--json", "overview"};
    for (int i = 0; i < 101; ++i)
        args.push_back(std::to_string(20000 + i) + "@127.0.0.1");
    const std::vector<std::vector<std::string>> refused = {
        args,
        {"overview", "--server", "localhost"},
    };
    for (const auto& a : refused) {
        VoralicRun r = run(a);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_TRUE(r.err.starts_with("USAGE ERROR\n")) << r.err;
    }
    VoralicRun r = run(args);
    Json doc = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << r.out;
    EXPECT_EQ(doc["exit_code"], 2);
    EXPECT_EQ(doc["error"]["lines"][0], "overview takes at most 100 SERVERs");
    EXPECT_NE(run({"overview", "--help"}).out.find("at most 100"), std::string::npos);
}

// A server that never answers, and one that answers its version and then drips its summary and
// vendor list: the run ends at the overview's bound, the good server up and whole beside them.
TEST_F(VoralicOverviewTest, StalledServersEndWithinTheBoundWhileTheOthersAnswer) {
    RavoduProcess good;
    ASSERT_TRUE(good.start(kData));
    SilentPort silent;
    MisbehavingPeer drip(Misbehaviour::Drip);
    MisbehavingPeer stall(Misbehaviour::Stall);
    VoralicRun r;
    Json servers =
        overview({at(silent.port), drip.server_text(), stall.server_text(), at(good.port)}, &r);
    SCOPED_TRACE(servers.dump(1));
    EXPECT_LE(r.seconds, kStartupBudget + kLateMargin);
    EXPECT_GE(r.seconds, kFirstByteWait - kEarlyMargin);

    Json s = record(servers, at(good.port));
    EXPECT_EQ(s["up"], true);
    EXPECT_EQ(s["summary"], Json({{"lines", asked("summary", at(good.port))["lines"]}}));
    EXPECT_EQ(s["vendors"], Json({{"lines", asked("vendors", at(good.port))["lines"]}}));

    s = record(servers, at(silent.port));
    EXPECT_EQ(s["up"], false);
    EXPECT_EQ(s["failure"], "The server did not answer within 10 seconds.");

    s = record(servers, stall.server_text());
    EXPECT_EQ(s["up"], true);
    EXPECT_EQ(s["summary"]["error"]["lines"],
              Json::array({"Server summary list request failed",
                           "The server did not answer within 10 seconds."}));

    s = record(servers, drip.server_text());
    EXPECT_EQ(s["up"], true);
    EXPECT_EQ(s["summary"]["error"]["lines"], Json::array({"Server summary list request failed",
                                                           "No reply within the overview's time"}));
    EXPECT_EQ(s["vendors"]["error"]["lines"], Json::array({"Server vendor list request failed",
                                                           "No reply within the overview's time"}));
}

// Servers that flood their summary and vendor lists share the overview's lines: a flooding
// server's lists end at its share, the fewer the more servers are asked, so that a hundred of
// them cannot add up to gigabytes. Beside the flood, refused servers (each a loopback address of
// its own on one closed port, so each is asked) make the count; discovery adds localhost.
TEST_F(VoralicOverviewTest, FloodedListsEndAtTheirShareOfTheOverviewsLines) {
    struct Case {
        int refused;
        const char* lines;
    };
    for (const Case c : {Case{0, "50,000"}, Case{99, "1,000"}}) {
        SCOPED_TRACE(c.refused);
        MisbehavingPeer flood(Misbehaviour::Flood);
        RefusingPort closed;
        std::vector<std::string> named = {flood.server_text()};
        for (int i = 0; i < c.refused; ++i)
            named.push_back(std::to_string(closed.port) + "@127.0.0." + std::to_string(2 + i));
        Json s = record(overview(named), flood.server_text());
        const std::string past = std::string("The server sent more than ") + c.lines + " lines.";
        EXPECT_EQ(s["summary"]["error"]["lines"],
                  Json::array({"Server summary list request failed", past}));
        EXPECT_EQ(s["vendors"]["error"]["lines"],
                  Json::array({"Server vendor list request failed", past}));
    }
}
