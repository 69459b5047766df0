// voralic against scripted peers whose replies are written out byte by byte: the directive file
// on the --server path, job-end key settings that are unusable, and server texts that are not
// UTF-8.
#include "voralic_run.h"

#include "fake_peer.h"
#include "hand_framed.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<unsigned char>;
using Env = std::map<std::string, std::optional<std::string>>;

// 215, then the version text and its zero byte.
const std::string kVersionReply = std::string("\xd7\x00", 2) + "1.50 scripted" + '\0';

// Each test gets its own temporary directory, and the environment points both HOME and VORA_FILE
// into it. The env initializer reads dir, so dir has to stay declared before it.
class VoralicSettings : public ::testing::Test {
  protected:
    std::string dir = make_temp_dir();
    Env env{{"HOME", dir}, {"VORA_FILE", dir + "/VORA_FILE"}};
    ~VoralicSettings() override { std::filesystem::remove_all(dir); }
    VoralicRun run(const std::vector<std::string>& args) { return run_voralic(args, dir, env); }
    // The stream is a temporary, so the text is flushed and the file closed before run() starts
    // the program.
    void directives(const std::string& text) { std::ofstream(dir + "/VORA_FILE") << text; }
};

} // namespace

TEST_F(VoralicSettings, TheDirectivePortAppliesToAGivenServerText) {
    FakePeer peer({{hand_framed(kVersionReply)}});
    // The peer has to exist first, because its port goes into the directive. The --server text
    // below names only the host, so the peer is reached only if this port is applied.
    directives("#LICENSE_PORT: " + std::to_string(peer.port) + "\n");
    VoralicRun r = run({"--server", "127.0.0.1", "version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1.50 scripted\n");
    peer.join();
    EXPECT_EQ(peer.request, (Bytes{112, 0}));
}

TEST_F(VoralicSettings, KillNamesTheMalformedKeySettingNeverItsValue) {
    // The text is 32 characters long, the length of a real key, but holds letters and dashes that
    // are not hexadecimal. A check of the length alone would accept it.
    const std::string bad = "not-the-key-0123456789abcdef0123";
    struct Case {
        Env settings;
        std::string said;
    };
    const Case cases[] = {
        {{{"VORA_JOB_END_KEY", bad}},
         "KILL ERROR\nVORA_JOB_END_KEY is not 32 hexadecimal digits\n"},
        {{{"VORA_JOB_END_KEY_FILE", dir + "/key"}},
         "KILL ERROR\nVORA_JOB_END_KEY_FILE " + dir + "/key does not hold 32 hexadecimal digits\n"},
    };
    // The second case stores only the path, so the file may be written after the table is built.
    // It must be there before the first run.
    std::ofstream(dir + "/key") << bad << "\n";
    std::filesystem::permissions(dir + "/key", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
    for (const Case& c : cases) {
        // The server is never asked: only the connection is opened.
        FakePeer peer(std::vector<PeerStep>{}, false);
        // A copy for each case keeps one case's setting out of the next. insert() leaves existing
        // names as they are, which is enough here because env holds only HOME and VORA_FILE.
        Env with = env;
        with.insert(c.settings.begin(), c.settings.end());
        VoralicRun r = run_voralic(
            {"--server", std::to_string(peer.port) + "@127.0.0.1", "kill", "4312@ws-alice"}, dir,
            with);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err, c.said);
        // Both streams are searched, since a key that was mistyped by one character would still
        // give away the rest.
        EXPECT_EQ(r.err.find(bad), std::string::npos);
        EXPECT_EQ(r.out.find(bad), std::string::npos);
    }
}

TEST_F(VoralicSettings, TextThatIsNotUTF8IsShownAsWindows1252) {
    // Only the last two lines are invalid as UTF-8. In Windows-1252 the byte fc is u with umlaut,
    // c3 bc in UTF-8, and 80 is the euro sign, e2 82 ac. The second line is valid already and must
    // not be converted twice.
    const std::vector<std::string> sent = {"ASCII line\n", "UTF-8 M\xc3\xbcller GmbH\n",
                                           "Latin-1 M\xfc"
                                           "ller GmbH\n",
                                           "\x80 5\n"};
    const std::vector<std::string> shown = {"ASCII line", "UTF-8 M\xc3\xbcller GmbH",
                                            "Latin-1 M\xc3\xbcller GmbH", "\xe2\x82\xac 5"};
    std::string expected_text;
    for (const std::string& line : shown)
        expected_text += line + "\n";
    for (bool json : {false, true}) {
        // One step per line, with a new peer for the text pass and for the JSON pass.
        std::vector<PeerStep> steps;
        for (const std::string& line : sent)
            steps.push_back({hand_framed(line)});
        FakePeer peer(steps);
        std::vector<std::string> args = {"--server", std::to_string(peer.port) + "@127.0.0.1",
                                         "info"};
        if (json)
            args.push_back("--json");
        VoralicRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        if (!json) {
            EXPECT_EQ(r.out, expected_text);
            continue;
        }
        // With false as the third argument, bad JSON gives a discarded value instead of an
        // exception, so the output can be shown in the failure message.
        auto doc = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << r.out;
        EXPECT_EQ(doc["lines"], nlohmann::json(shown));
    }
}
