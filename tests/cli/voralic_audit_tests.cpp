// `voralic audit`'s command line: its usage errors, before any journal is read.
#include "voralic_run.h"

#include "temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(VoralicAudit, UsageErrors) {
    const std::string dir = MakeTempFolder("voralic-audit").string();
    // `line` is a fragment that standard error must contain, not the whole message. For
    // "2024-05-01\n12:00" it stops before the line feed, so the case does not pin how the rest of
    // the value is shown.
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{"audit", "--since"}, "--since needs a TIME"},
        {{"audit", "--since", "2024-02-30"}, "--since: not a TIME: 2024-02-30"},
        {{"audit", "--since=-5parsecs"}, "--since: not a TIME: -5parsecs"},
        {{"audit", "--since", "2024-05-01\n12:00"}, "--since: not a TIME: 2024-05-01"},
        {{"--server", "localhost", "audit"}, "audit takes no --server"},
        {{"jobs", "--since", "-1h"}, "jobs takes no --since"},
        {{"audit", "everything"}, "audit takes no arguments"},
    };
    for (const auto& c : cases) {
        VoralicRun run = run_voralic(c.args, dir, {});
        EXPECT_EQ(run.status, 2) << c.line;
        // Searching backwards from position 0 can match only at the very start, so 0 means the
        // title comes first and npos fails the check.
        EXPECT_EQ(run.err.rfind("USAGE ERROR\n", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
    }
    // Here --json stands before the command, and the error is read from standard output; parse
    // throws on anything but valid JSON, which fails the test.
    std::vector<std::string> json = {"--json", "audit", "--since", "soon"};
    VoralicRun run = run_voralic(json, dir, {});
    nlohmann::json doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc["exit_code"], 2);
    EXPECT_EQ(doc["error"]["title"], "USAGE ERROR");
}

TEST(VoralicAudit, HelpNamesTheCommandItsTimeAndItsExitCode) {
    const std::string dir = MakeTempFolder("voralic-audit").string();
    VoralicRun main = run_voralic({"--help"}, dir, {});
    EXPECT_NE(main.out.find("audit "), std::string::npos);
    // 6 is the status `voralic audit` ends with when the user may not read the journal.
    EXPECT_NE(main.out.find("  6  "), std::string::npos);
    VoralicRun own = run_voralic({"audit", "--help"}, dir, {});
    EXPECT_EQ(own.status, 0);
    EXPECT_NE(own.out.find("Usage: voralic audit [--since TIME] [--json]"), std::string::npos);
}

} // namespace
