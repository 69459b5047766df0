// voralic end to end: every command against RAVODU.EXE, in text and JSON, and the failures
// with their messages and exit codes.
#include "voralic_run.h"

#include "build_info.h"
#include "client/connection.h"
#include "fake_peer.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Json = nlohmann::json;
using Env = std::map<std::string, std::optional<std::string>>;

// 32 hexadecimal digits. Tests that end jobs give the same value to the server and, through
// VORA_JOB_END_KEY, to voralic.
const char* const kKey = "00112233445566778899aabbccddeeff";

// Copies the whole file through its stream buffer, line ends included. A file that can't be opened
// gives an empty string and no failure here.
std::string demo_data() {
    std::ifstream in(RAVODU_DEMO_DATA);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The user name end_job sends.
std::string job_user() {
    // Eight characters and the terminating zero; the size passed to local_user_name does not count
    // the zero.
    char name[9] = {};
    local_user_name(name, 8);
    std::string s = name;
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 7f can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string at(int port) {
    return std::to_string(port) + "@127.0.0.1";
}

// Every entry gets a newline, the last one too, so an empty last entry stands for a blank line at
// the end of the output.
std::string lines(std::initializer_list<const char*> list) {
    std::string s;
    for (const char* l : list)
        s += std::string(l) + "\n";
    return s;
}

// Each test has its own directory and default port; discovery finds only what it is given.
class VoralicTest : public ::testing::Test {
  protected:
    // Declared before env, whose initializer reads refusing.port. With this as the default port, a
    // run that is given no server fails to connect instead of finding a server that happens to run
    // on the machine.
    RefusingPort refusing;
    std::string dir = make_temp_dir();
    Env env{{"HOME", dir},
            {"VORA_FILE", dir + "/VORA_FILE"},
            {"VORA_LICENSE_SERVER_PORT", std::to_string(refusing.port)}};
    RavoduProcess server;
    // Filled by start() and read by ask(). Tests that use a FakePeer put the peer's address here
    // themselves and need no start().
    std::string server_text;

    ~VoralicTest() override { std::filesystem::remove_all(dir); }

    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only start(), not
    // the calling test. server_text is then still empty.
    void start(const std::string& data, const std::string& key = "") {
        ASSERT_TRUE(server.start(data, {}, key));
        server_text = at(server.port);
    }
    // The added ADMIN line names the user who runs the tests, which is what lets the kill tests
    // end jobs that belong to other users.
    void start_demo() { start(demo_data() + "ADMIN: " + job_user() + "\n", kKey); }

    VoralicRun run(std::vector<std::string> args) { return run_voralic(args, dir, env); }
    // The command asked of the test's server.
    VoralicRun ask(std::vector<std::string> args) {
        // The option goes in front of the command. args is this function's own copy, so the
        // caller's list stays as it was.
        args.insert(args.begin(), {"--server", server_text});
        return run(args);
    }
    // Besides parsing the output, this checks that the document's exit_code equals the exit status
    // of the process. A missing exit_code reads as -1 and fails the comparison.
    Json ask_json(std::vector<std::string> args, int status = 0) {
        args.push_back("--json");
        VoralicRun r = ask(args);
        EXPECT_EQ(r.status, status) << r.err;
        Json doc = Json::parse(r.out, nullptr, false);
        EXPECT_FALSE(doc.is_discarded()) << r.out;
        EXPECT_EQ(doc.value("exit_code", -1), status);
        return doc;
    }
};

} // namespace

TEST_F(VoralicTest, HelpAndVersion) {
    VoralicRun r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"servers", "version", "info", "summary", "jobs", "vendors",
                             "product VENDOR PRODUCT", "kill PID@HOST", "Exit codes:", "--json"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    // The help of a command must start with that command's own usage line, so the general help
    // text would not pass.
    for (const char* command :
         {"servers", "version", "info", "summary", "jobs", "vendors", "product", "kill"}) {
        r = run({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_TRUE(r.out.starts_with(std::string("Usage: voralic ") + command)) << r.out;
    }
    r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("voralic ") + kBuildVersion + " (" + kBuildDate + ")\n");
}

TEST_F(VoralicTest, UsageErrors) {
    // The cases are no command, an unknown one (which --help does not rescue), too many or too few
    // arguments, an unknown option, a --server with a missing or empty value, and --server given
    // to servers.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"frob", "--help"},
        {"info", "extra"},
        {"product", "tessaly"},
        {"kill"},
        {"--bogus", "info"},
        {"info", "--server"},
        {"--server=", "info"},
        {"servers", "--server", "localhost"},
    };
    for (const auto& args : cases) {
        VoralicRun r = run(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_TRUE(r.err.starts_with("USAGE ERROR\n")) << r.err;
        // In text mode nothing may reach standard output, so a script that reads it never takes an
        // error for data.
        EXPECT_EQ(r.out, "");
    }
    // --json stands before the bad command and still takes effect: the error arrives as a document
    // on standard output.
    VoralicRun r = run({"--json", "frob"});
    EXPECT_EQ(r.status, 2);
    Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["error"]["title"], "USAGE ERROR");
    EXPECT_EQ(doc["exit_code"], 2);
}

TEST_F(VoralicTest, VersionInfoAndSummary) {
    start_demo();
    VoralicRun r = ask({"version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1.22 VORA stand-in license server\n");
    r = ask({"info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, lines({"VORA stand-in license server on localhost",
                            "License file: server_data (demo)", "Serving 3 vendors, 5 products"}));
    r = ask({"summary"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Four of the five products have a row. The fifth, ornith_post, is node-locked without a limit
    // and is not listed. The In use and Waiting figures agree with the jobs test: tessaly_cad has
    // two running jobs and one waiting.
    EXPECT_EQ(r.out, lines({"Product            Licenses  In use  Waiting",
                            "tessaly_cad               10       2        1",
                            "tessaly_mesh               4       1        0",
                            "ornith_sim                 2       1        1",
                            "quarrel_view               5       0        0"}));
    EXPECT_EQ(r.err, "");

    Json doc = ask_json({"version"});
    EXPECT_EQ(doc["command"], "version");
    EXPECT_EQ(doc["server"], server_text);
    // version is the number at the start of the text, compared as a number; version_text keeps the
    // whole reply.
    EXPECT_EQ(doc["version"], 1.22);
    EXPECT_EQ(doc["version_text"], "1.22 VORA stand-in license server");
    doc = ask_json({"info"});
    EXPECT_EQ(doc["available"], true);
    EXPECT_EQ(doc["lines"].size(), 3u);
    doc = ask_json({"summary"});
    // Index 0 is the heading, so the first product is at index 1, with its column padding kept.
    EXPECT_EQ(doc["lines"][1], "tessaly_cad               10       2        1");
}

TEST_F(VoralicTest, JobsInTheProgramsLineFormat) {
    start_demo();
    VoralicRun r = ask({"jobs"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        lines({"RUNNING", "    4312@ws-alice         alice     tessaly_cad      Mon Jan  5 09:07",
               "   10077@ws-bob           bob       tessaly_cad      Tue Feb 17 14:30",
               "    2231@lab-03           carol     tessaly_mesh     Wed Mar  4 08:15",
               "   88001@cluster-n12      dave      ornith_sim       Thu Apr 30 23:59", "WAITING",
               "    5120@ws-erin          erin      tessaly_cad      Fri May  1 10:00",
               "    6001@lab-07           frank     ornith_sim       Sat Jun 13 17:45"}));
    Json doc = ask_json({"jobs"});
    // ASSERT rather than EXPECT, because the lines below index into the array.
    ASSERT_EQ(doc["running"].size(), 4u);
    ASSERT_EQ(doc["waiting"].size(), 2u);
    const Json& first = doc["running"][0];
    EXPECT_EQ(first["pid"], 4312);
    EXPECT_EQ(first["host"], "ws-alice");
    EXPECT_EQ(first["user"], "alice");
    EXPECT_EQ(first["program"], "tessaly_cad");
    EXPECT_EQ(first["start"], "Mon Jan  5 09:07");
    // line repeats the text output with its padding, while the separate fields above come without
    // it.
    EXPECT_EQ(first["line"],
              "    4312@ws-alice         alice     tessaly_cad      Mon Jan  5 09:07");
}

// A server with no data is not an error: each command exits with 0 and says in words that there is
// nothing to show.
TEST_F(VoralicTest, EmptyServer) {
    start("");
    VoralicRun r = ask({"jobs"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, lines({"RUNNING", "   No entries.", "WAITING", "   No entries."}));
    r = ask({"info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, lines({"No server information available.", "Server version may be too old."}));
    r = ask({"vendors"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "NO VENDOR INFORMATION FOUND\n");
    Json doc = ask_json({"info"});
    EXPECT_EQ(doc["available"], false);
    doc = ask_json({"jobs"});
    EXPECT_TRUE(doc["running"].empty());
    // empty() is also true for null, so this check is the one that requires an empty list to be
    // written as an array.
    EXPECT_TRUE(doc["waiting"].is_array());
}

TEST_F(VoralicTest, VendorsWithoutKeysAndProductDetails) {
    start_demo();
    VoralicRun r = ask({"vendors"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected_start =
        lines({"tessaly 'Northwind Engineering' (tessaly_2025.lic)",
               "   tessaly_cad                      31-dec-2026   Tessaly CAD modeller",
               "   tessaly_mesh                     31-dec-2026   Tessaly mesh generator",
               "ornith 'Northwind Engineering' (ornith.lic)"});
    EXPECT_TRUE(r.out.starts_with(expected_start)) << r.out;
    // Searches the whole output, so it also covers the lines after the four compared above.
    EXPECT_EQ(r.out.find('['), std::string::npos);

    Json doc = ask_json({"vendors"});
    // Three vendor lines and five product lines, the same numbers the info command reports.
    ASSERT_EQ(doc["lines"].size(), 8u);
    EXPECT_EQ(doc["lines"][0]["kind"], "vendor");
    EXPECT_EQ(doc["lines"][1]["kind"], "product");
    EXPECT_EQ(doc["lines"][1]["vendor"], "tessaly");

    r = ask({"product", "tessaly", "tessaly_cad"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The text form has a heading, a blank line after it and a blank line at the end. The JSON
    // details below hold the detail line alone.
    EXPECT_EQ(r.out, lines({"VENDOR:tessaly PRODUCT:tessaly_cad", "", "Licenses: 10 floating",
                            "Version: 2025.1", "Borrowing: allowed, 7 days", ""}));
    doc = ask_json({"product", "ornith", "ornith_post"});
    EXPECT_EQ(doc["vendor"], "ornith");
    EXPECT_EQ(doc["details"], Json::array({"Licenses: unlimited node-locked"}));

    // An unknown product is an answer from the server, so the exit code is 4, not the 3 of a
    // server that can't be used.
    r = ask({"product", "tessaly", "nothing"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, lines({"SERVER ERROR", "No product information found",
                            "VENDOR:tessaly PRODUCT:nothing"}));
}

// The first two texts are rejected for their form, the third because nothing accepts the
// connection. All three end with 3.
TEST_F(VoralicTest, ServerTextChecks) {
    struct Case {
        std::string text;
        std::string err;
    } cases[] = {
        {"(a b", lines({"SERVER ERROR", "Invalid server string", "(a b"})},
        {"a b", lines({"SERVER ERROR", "Too many servers specified",
                       "Use (a b c) to specify a redundant server"})},
        {at(refusing.port), "SERVER ERROR\nFailed to open server\n" + at(refusing.port) + "\n"},
    };
    for (const Case& c : cases) {
        // The two runs also cover both spellings of the option, as two arguments after the command
        // and joined with = before it. Each text is passed as one argument, so its spaces stay
        // inside it.
        VoralicRun r = run({"info", "--server", c.text});
        EXPECT_EQ(r.status, 3) << c.text;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        r = run({"--json", "--server=" + c.text, "jobs"});
        EXPECT_EQ(r.status, 3);
        Json doc = Json::parse(r.out);
        EXPECT_EQ(doc["error"]["title"], "SERVER ERROR");
        EXPECT_EQ(doc["exit_code"], 3);
    }
}

TEST_F(VoralicTest, WithoutServerTheProgramsChoiceIsAsked) {
    start_demo();
    // Replaces the refusing port from the fixture. run() is used instead of ask(), so no --server
    // is passed and the default host must lead to the test's server.
    env["VORA_LICENSE_SERVER_PORT"] = std::to_string(server.port);
    VoralicRun r = run({"--json", "version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["server"], "localhost");
}

TEST_F(VoralicTest, WithoutAnyServerNoServersFound) {
    VoralicRun r = run({"info"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, lines({"NO SERVERS FOUND", "No Servers Found", "Please Specify a Server"}));
    // servers still lists the default host it tried, with the reason, before it fails. info prints
    // only the error.
    r = run({"servers"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.out.starts_with("  localhost  Failed to open server")) << r.out;
    EXPECT_EQ(r.err, lines({"NO SERVERS FOUND", "No Servers Found", "Please Specify a Server"}));
}

TEST_F(VoralicTest, ServersWithTheirVersionsAndTheChosenOne) {
    RavoduProcess old_server;
    ASSERT_TRUE(old_server.start("VERSION: 1.10 old\n"));
    start_demo();
    // Two servers separated by a space. start_demo() has to come first, because it sets
    // server_text.
    env["VORA_LICENSE_SERVER"] = at(old_server.port) + " " + server_text;
    VoralicRun r = run({"servers"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string pad(server_text.size() - 9, ' ');
    // The star marks the chosen server. The default localhost comes first although
    // VORA_LICENSE_SERVER does not name it; it fails because its port is still the refusing one.
    EXPECT_EQ(r.out, "  localhost" + pad + "  Failed to open server\n" + "  " +
                         at(old_server.port) + "  1.10 old\n" + "* " + server_text +
                         "  1.22 VORA stand-in license server\n");
    r = run({"servers", "--json"});
    EXPECT_EQ(r.status, 0);
    Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["chosen"], server_text);
    ASSERT_EQ(doc["servers"].size(), 3u);
    EXPECT_EQ(doc["servers"][0]["chosen"], false);
    EXPECT_TRUE(doc["servers"][0].contains("failure"));
    // The text 1.10 becomes the number 1.1, since a JSON number does not keep the trailing zero.
    EXPECT_EQ(doc["servers"][1]["version"], 1.1);
    EXPECT_EQ(doc["servers"][2]["chosen"], true);
}

TEST_F(VoralicTest, KillEndsTheJob) {
    start_demo();
    // Must equal the key the server was started with in start_demo().
    env["VORA_JOB_END_KEY"] = kKey;
    VoralicRun r = ask({"kill", "4312@ws-alice"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4312@ws-alice: ended\n");
    EXPECT_EQ(ask({"jobs"}).out.find("4312@"), std::string::npos);

    // The same request again: the job is gone now, so it ends with 5 and a message of its own.
    r = ask({"kill", "4312@ws-alice"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err,
              lines({"KILL ERROR", "Job not found:", "  Program probably finished already."}));

    // Each job is reported; the first failure decides the exit code.
    Json doc = ask_json({"kill", "999@nohost", "10077@ws-bob"}, 5);
    ASSERT_EQ(doc["results"].size(), 2u);
    EXPECT_EQ(doc["results"][0]["ended"], false);
    EXPECT_EQ(doc["results"][0]["result"], -1);
    EXPECT_EQ(doc["results"][1]["ended"], true);
    EXPECT_EQ(doc["error"]["title"], "KILL ERROR");
}

TEST_F(VoralicTest, KillRefusals) {
    // Without the ADMIN line we are neither the job's user nor an administrator.
    std::string data = demo_data();
    // Erases from ADMIN: up to the newline but not the newline itself, so an empty line stays
    // behind. The demo data must contain such a line, or erase() throws.
    data.erase(data.find("ADMIN:"), data.find('\n', data.find("ADMIN:")) - data.find("ADMIN:"));
    // start() is used directly, because start_demo() would add an ADMIN line again.
    start(data, kKey);
    env["VORA_JOB_END_KEY"] = kKey;
    VoralicRun r = ask({"kill", "4312@ws-alice"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, lines({"KILL ERROR", "Permission denied",
                            "  You are not authorized to terminate this job."}));

    // Text that is not of the form PID@HOST is a mistake in the arguments, so it ends with 2 and
    // not with the 5 of a refused kill.
    r = ask({"kill", "RUNNING"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, lines({"USER ERROR", "Not a license", "RUNNING"}));

    env.erase("VORA_JOB_END_KEY");
    r = ask({"kill", "4312@ws-alice"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, lines({"KILL ERROR", "No job-end key is configured",
                            "  Set VORA_JOB_END_KEY or VORA_JOB_END_KEY_FILE."}));
    // After all three refusals the job must still be listed.
    EXPECT_NE(ask({"jobs"}).out.find("4312@ws-alice"), std::string::npos);
}

TEST_F(VoralicTest, FailedRequests) {
    // A peer without steps closes the connection without a reply.
    FakePeer closing_version(std::vector<PeerStep>{});
    server_text = at(closing_version.port);
    VoralicRun r = ask({"version"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, lines({"SERVER ERROR", "Server version request failed"}));

    FakePeer closing_kill(std::vector<PeerStep>{});
    server_text = at(closing_kill.port);
    // Without a key, kill would stop with 5 before this failure could show, as in KillRefusals.
    env["VORA_JOB_END_KEY"] = kKey;
    r = ask({"kill", "1@h"});
    // A lost reply counts as a failed request, 4, and not as a refused kill, 5. The job still gets
    // its own line on standard output.
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "1@h: Error receiving reply\n");
    EXPECT_EQ(r.err, lines({"KILL ERROR", "Error receiving reply"}));
}
