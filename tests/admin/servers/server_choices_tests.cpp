// The server menu: discovery, the fixed first and last items, and the probe that chooses.
#include "admin/servers/server_choices.h"

#include "fake_peer.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using Texts = std::vector<std::string>;

// Reduces the menu to its visible texts, in order, so that a test can compare the whole menu in
// one expectation.
Texts texts(const std::vector<ServerChoiceItem>& items) {
    Texts t;
    for (const ServerChoiceItem& i : items)
        t.push_back(i.text);
    return t;
}

std::string at(int port, const std::string& host = "127.0.0.1") {
    return std::to_string(port) + "@" + host;
}

// Discovery sees only what a test puts in its own directory; "localhost" at the default port
// refuses unless a test points the default port at a server.
class ServerChoicesTest : public ::testing::Test {
  protected:
    // These members are built before SetUp runs, so the port and the directory exist by then, and
    // old_cwd holds the directory from before the change.
    RefusingPort refusing;
    std::string dir = make_temp_dir();
    std::filesystem::path old_cwd = std::filesystem::current_path();

    // Clears whatever the caller's environment or an earlier test left behind, then points
    // discovery at the empty directory. Tests set their own variables after this and need not undo
    // them.
    void SetUp() override {
        unsetenv("VORA_LICENSE_SERVER");
        unsetenv("VORA_SECURITY_DIR");
        setenv("VORA_FILE", (dir + "/VORA_FILE").c_str(), 1);
        default_port(refusing.port);
        std::filesystem::current_path(dir);
    }
    // Leaves the directory before deleting it; otherwise the process would be left standing in a
    // removed directory and the next current_path() call would throw.
    void TearDown() override {
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
    static void default_port(int port) {
        setenv("VORA_LICENSE_SERVER_PORT", std::to_string(port).c_str(), 1);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before discovery reads it.
        std::ofstream(dir + "/" + name) << text;
    }
};

} // namespace

TEST_F(ServerChoicesTest, ServerDataFirstThenTheProbeChoosesTheAnsweringServer) {
    RavoduProcess server;
    ASSERT_TRUE(server.start(""));
    setenv("VORA_SECURITY_DIR", dir.c_str(), 1);
    write("server_data", "HOST: 127.0.0.1\nPORT: " + std::to_string(server.port) + "\n");
    setenv("VORA_LICENSE_SERVER", "other.invalid", 1); // server_data wins

    ServerChoices c = PrepareServerChoices("voralic");
    EXPECT_EQ(texts(c.items), (Texts{"localhost", at(server.port), "[]Specify a Server"}));
    EXPECT_EQ(c.items.back().value, "");
    EXPECT_EQ(c.items[1].value, at(server.port));
    // chosen counts from 1 while items and probes are indexed from 0: choice 2 is items[1], the
    // live server.
    EXPECT_EQ(c.chosen, 2);
    EXPECT_FALSE(c.none);
    // The probes line up with the items from the front, and "Specify a Server" is never among
    // them: probes[0] is the refusing localhost, probes[1] the server that answers.
    ASSERT_EQ(c.probes.size(), 2u);
    EXPECT_FALSE(c.probes[0].failure.empty());
    EXPECT_EQ(c.probes[1].version_text, "1.22");
    EXPECT_TRUE(ProbeAccepts(c.probes[1]));
}

TEST_F(ServerChoicesTest, OlderServersAreSkippedAndProbingStopsAtTheChosenOne) {
    RavoduProcess old_server, new_server, later;
    ASSERT_TRUE(old_server.start("VERSION: 1.21 old\n"));
    ASSERT_TRUE(new_server.start("VERSION: 1.30 new\n"));
    ASSERT_TRUE(later.start(""));
    setenv("VORA_LICENSE_SERVER",
           (at(old_server.port) + " " + at(new_server.port) + " " + at(later.port)).c_str(), 1);

    ServerChoices c = PrepareServerChoices("voralic");
    // Five items: localhost, the three servers from the variable and "Specify a Server".
    ASSERT_EQ(c.items.size(), 5u);
    EXPECT_EQ(c.chosen, 3);
    // localhost refuses, 1.21 is too old and 1.30 is accepted, so the results end there and the
    // third server has no entry.
    ASSERT_EQ(c.probes.size(), 3u);
    EXPECT_EQ(c.probes[1].version_text, "1.21 old");
    EXPECT_FALSE(ProbeAccepts(c.probes[1]));

    // With the second argument true the servers after the chosen one are reported too. The choice
    // itself stays at the first that is acceptable, although probes[3] would do as well.
    ServerChoices all = PrepareServerChoices("voralic", true);
    EXPECT_EQ(all.chosen, 3);
    ASSERT_EQ(all.probes.size(), 4u);
    EXPECT_TRUE(ProbeAccepts(all.probes[3]));
}

TEST_F(ServerChoicesTest, LocalhostComesFirstOnce) {
    unsetenv("VORA_LICENSE_SERVER_PORT"); // at another default port it would read "port@localhost"
    setenv("VORA_LICENSE_SERVER", "localhost other.invalid", 1);
    EXPECT_EQ(texts(ServerChoiceItems("voralic")),
              (Texts{"localhost", "other.invalid", "[]Specify a Server"}));
}

TEST_F(ServerChoicesTest, LocalhostIsChosenWhenItAnswers) {
    RavoduProcess server;
    ASSERT_TRUE(server.start(""));
    // The plain "localhost" item is tried at the default port, so moving that port to the live
    // server makes the first item answer.
    default_port(server.port);
    setenv("VORA_LICENSE_SERVER", "other.invalid", 1);
    ServerChoices c = PrepareServerChoices("voralic");
    EXPECT_EQ(c.chosen, 1);
    EXPECT_EQ(c.probes.size(), 1u);
}

TEST_F(ServerChoicesTest, NoServerAnsweringChoosesSpecifyAServer) {
    // A group in parentheses is one menu item and gets one probe. Its members name no port, so
    // they are shown with the default one, which here is the refusing port.
    setenv("VORA_LICENSE_SERVER", ("(a.invalid b.invalid) " + at(refusing.port)).c_str(), 1);
    ServerChoices c = PrepareServerChoices("voralic");
    EXPECT_EQ(texts(c.items), (Texts{"localhost",
                                     "(" + at(refusing.port, "a.invalid") + " " +
                                         at(refusing.port, "b.invalid") + ")",
                                     at(refusing.port), "[]Specify a Server"}));
    // With no server accepted, the choice falls on the last of the four items, and none carries
    // the message to show.
    EXPECT_EQ(c.chosen, 4);
    ASSERT_TRUE(c.none);
    EXPECT_EQ(c.none->title, "NO SERVERS FOUND");
    EXPECT_EQ(c.none->lines, (Texts{"No Servers Found", "Please Specify a Server"}));
    ASSERT_EQ(c.probes.size(), 3u);
    for (const ServerProbe& p : c.probes)
        EXPECT_TRUE(p.failure.starts_with("Failed to open server")) << p.failure;
}

TEST_F(ServerChoicesTest, NothingDiscoveredLeavesLocalhostAndSpecifyAServer) {
    // A null program name is allowed.
    ServerChoices c = PrepareServerChoices(nullptr);
    EXPECT_EQ(texts(c.items), (Texts{"localhost", "[]Specify a Server"}));
    EXPECT_EQ(c.chosen, 2);
}

TEST_F(ServerChoicesTest, TheDirectiveFileNamesTheServer) {
    // SetUp pointed VORA_FILE at this path, so writing the file is enough for discovery to find
    // it.
    write("VORA_FILE", "#LICENSE_SERVER: 4000@dir.invalid\n");
    EXPECT_EQ(texts(ServerChoiceItems("voralic")),
              (Texts{"localhost", "4000@dir.invalid", "[]Specify a Server"}));
}

TEST_F(ServerChoicesTest, TheSecondDiscoveryLooksInTheCurrentDirectory) {
    // VORA_SECURITY_DIR is unset here, so the file can be found only because SetUp made this
    // directory the current one.
    write("server_data", "HOST: cwd.invalid\nPORT: 4001\n");
    EXPECT_EQ(texts(ServerChoiceItems("voralic")),
              (Texts{"localhost", "4001@cwd.invalid", "[]Specify a Server"}));
}

TEST(ProbeServer, SaysWhyThereIsNoVersion) {
    // An unclosed group is refused as text, with a failure different from that of a server that
    // cannot be opened.
    EXPECT_EQ(ProbeServer("(a b").failure, "Invalid server string");
    // With no steps the peer accepts the connection and closes it without a reply: opening
    // succeeds, but there is no version to judge, so the probe is not accepted.
    FakePeer closing(std::vector<PeerStep>{});
    ServerProbe p = ProbeServer(at(closing.port));
    EXPECT_EQ(p.failure, "No version reply");
    EXPECT_FALSE(ProbeAccepts(p));
}

// Servers that never complete a connection are waited for side by side, not one after another:
// the earlier ones still have to fail before the live one after them is chosen.
TEST_F(ServerChoicesTest, SilentServersBeforeALiveOneCostOneWaitTogether) {
    FullBacklogPort a, b, c;
    RavoduProcess live;
    ASSERT_TRUE(live.start(""));
    setenv("VORA_LICENSE_SERVER",
           (at(a.port) + " " + at(b.port) + " " + at(c.port) + " " + at(live.port)).c_str(), 1);

    auto start = std::chrono::steady_clock::now();
    ServerChoices choices = PrepareServerChoices("voralic");
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(choices.chosen, 5);
    ASSERT_EQ(choices.probes.size(), 5u);
    // Index 0 is localhost, which refuses at once; 1 to 3 are the silent servers in the order of
    // the variable.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(choices.probes[i].failure, "Failed to open server (timed out)");
    EXPECT_EQ(choices.probes[4].version_text, "1.22");
    // The limit lies between one wait of 5 s and two in a row, 10 s, so even a single pair waited
    // for in turn would fail here.
    EXPECT_LT(took, 9.0); // one by one it would be three waits of 5 s
}
