// voralic service against a real systemd user instance, which scripts/with-user-systemd starts
// for this program in a private mount namespace: each action in each state of the service, once
// through the page's work as the window calls it and once through voralic, with the same
// messages, result and state after.
#include "voralic_run.h"

#include "admin/service/service_control_work.h"
#include "admin/service/service_log.h"
#include "admin/service/service_status.h"
#include "loopback_port.h"
#include "platform/last_error.h"
#include "private_systemd.h"
#include "service/service_control.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;
using Lines = std::vector<std::string>;

const fs::path built_server = VORA_SERVICE_EXE;

// The three states the tests tell apart; reset() brings the service into one and state() reads it
// back.
enum class State { Absent, Stopped, Running };

const char* state_name(State s) {
    return s == State::Absent ? "absent" : s == State::Stopped ? "stopped" : "running";
}

// doc is const, so operator[] must find "messages", "title" and "lines"; it cannot add a missing
// key.
std::vector<PageMessage> messages_of(const Json& doc) {
    std::vector<PageMessage> all;
    for (const Json& m : doc["messages"])
        all.push_back({m["title"], m["lines"].get<Lines>()});
    return all;
}

// voralic's text output of a change: every message, title first; the failing one on stderr.
std::string text_of(const std::vector<PageMessage>& shown) {
    std::string s;
    for (const PageMessage& m : shown) {
        s += m.title + "\n";
        for (const std::string& line : m.lines)
            s += line + "\n";
    }
    return s;
}

// Holds one service, installed from a copy of the server in a scratch folder, which each test
// moves between states with reset(). Expected values come from calling the page's work directly,
// then voralic does the same from the same starting state.
struct VoralicService : ::testing::Test {
    const std::string name = kLicenseServiceName;
    fs::path scratch;
    std::string service_exe; // a copy of the server with a license of its own
    // run_voralic drops every inherited VORA_ variable, so the choice of the user manager has to
    // be handed over again here.
    std::map<std::string, std::optional<std::string>> env{{"VORA_SERVICE_MANAGER", "user"}};

    void SetUp() override {
        // The fixture works on the service under its usual name, so outside the private instance
        // nothing may be touched. The skip returns before scratch is set.
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        scratch = ServiceScratchFolder("voralic-service-");
        service_exe = (scratch / "install/RAVODU.EXE").string();
        // copy_file makes no folders, so install must already be there in the scratch folder.
        fs::copy_file(built_server, service_exe);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a service can start.
        std::ofstream(scratch / "install/server_data")
            << "HOST: localhost\nPORT: " << FreeLoopbackPort() << "\n";
        reset(State::Absent);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too; an empty scratch means there is nothing to undo
        // and no service to stop.
        if (scratch.empty())
            return;
        // The service goes first, while the executable it was installed from still exists.
        reset(State::Absent);
        fs::remove_all(scratch);
    }

    // Every state is reached by way of Absent. The results of the stop and the uninstall are
    // ignored, since both fail when there is no service, and the stop comes first because a
    // running service refuses to be uninstalled. A failed ASSERT returns from reset() alone, not
    // from the test that called it.
    void reset(State s) {
        ServiceStop(name);
        ServiceUninstall(name);
        if (s == State::Absent)
            return;
        ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
            << platform_last_error_text();
        if (s == State::Running) {
            ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
        }
    }
    // A state that cannot be read counts as Absent, and whatever is read but is not running counts
    // as Stopped.
    State state() const {
        ServiceStateResult s = ServiceQueryState(name);
        return !ServiceStateRead(s)        ? State::Absent
               : s == kServiceStateRunning ? State::Running
                                           : State::Stopped;
    }
    VoralicRun voralic(const Lines& args) { return run_voralic(args, scratch.string(), env); }
};

// verb goes to voralic and button to the page's work for the same action. Both must end with
// result and after; exit_code is voralic's alone.
struct ServiceCase {
    State before;
    const char* verb;
    const char* button;
    int exit_code;
    AuditResult result;
    State after;
};

} // namespace

TEST_F(VoralicService, EachActionInEachStateAsThePage) {
    // Starting a running service and stopping a stopped one succeed and change nothing, while
    // installing twice or uninstalling a running service fails. Done goes with exit code 0 and
    // Failed with 10.
    const ServiceCase cases[] = {
        {State::Absent, "install", "Install", 0, AuditResult::Done, State::Stopped},
        {State::Stopped, "install", "Install", 10, AuditResult::Failed, State::Stopped},
        {State::Absent, "start", "Start", 10, AuditResult::Failed, State::Absent},
        {State::Absent, "stop", "Stop", 10, AuditResult::Failed, State::Absent},
        {State::Absent, "uninstall", "Uninstall", 10, AuditResult::Failed, State::Absent},
        {State::Stopped, "start", "Start", 0, AuditResult::Done, State::Running},
        {State::Running, "start", "Start", 0, AuditResult::Done, State::Running},
        {State::Running, "stop", "Stop", 0, AuditResult::Done, State::Stopped},
        {State::Stopped, "stop", "Stop", 0, AuditResult::Done, State::Stopped},
        {State::Running, "uninstall", "Uninstall", 10, AuditResult::Failed, State::Running},
        {State::Stopped, "uninstall", "Uninstall", 0, AuditResult::Done, State::Absent},
    };
    for (const ServiceCase& c : cases) {
        SCOPED_TRACE(std::string(state_name(c.before)) + " " + c.verb);
        // The state is set anew before each of the three runs, as the run before may have changed
        // it: after the page uninstalls a stopped service, voralic would find it Absent and fail
        // with 10 instead of 0.
        reset(c.before);
        std::vector<PageMessage> page;
        PageDialogs dialogs;
        dialogs.message = [&page](const PageMessage& m) { page.push_back(m); };
        ServiceControlOutcome core = RunServiceControl(c.button, dialogs, name);
        EXPECT_EQ(core.result.result, c.result);
        EXPECT_EQ(state(), c.after);
        // Fatal, because page[0] is read below.
        ASSERT_EQ(page.size(), 1u);

        reset(c.before);
        VoralicRun r = voralic({"service", c.verb, "--json"});
        EXPECT_EQ(r.status, c.exit_code) << r.err;
        Json doc = Json::parse(r.out, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << r.out;
        EXPECT_EQ(messages_of(doc).size(), 1u);
        EXPECT_EQ(doc["messages"][0]["title"], page[0].title);
        EXPECT_EQ(doc["messages"][0]["lines"].get<Lines>(), page[0].lines);
        EXPECT_EQ(doc["result"]["result"], audit_result_name(core.result.result));
        EXPECT_EQ(doc["result"]["code"], core.result.code);
        EXPECT_EQ(doc["result"]["title"], core.result.title);
        EXPECT_EQ(doc["exit_code"], c.exit_code);
        EXPECT_EQ(state(), c.after);

        // As text: a success on standard output, a failure on standard error.
        reset(c.before);
        r = voralic({"service", c.verb});
        EXPECT_EQ(r.status, c.exit_code);
        // The exit code picks the stream that must hold the whole text; the next check wants the
        // other one empty, so a message on both fails.
        EXPECT_EQ(c.exit_code == 0 ? r.out : r.err, text_of(page));
        EXPECT_EQ(c.exit_code == 0 ? r.err : r.out, "");
    }
}

TEST_F(VoralicService, StatusInEachStateAsThePage) {
    for (State s : {State::Absent, State::Stopped, State::Running}) {
        SCOPED_TRACE(state_name(s));
        reset(s);
        // Taken in the same state just before voralic runs, so both describe the same service.
        const Lines page = ServiceStatusLines(name);
        VoralicRun r = voralic({"service", "status"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string want;
        for (const std::string& line : page)
            want += line + "\n";
        EXPECT_EQ(r.out, want);
        r = voralic({"service", "status", "--json"});
        Json doc = Json::parse(r.out);
        EXPECT_EQ(doc["lines"].get<Lines>(), page);
        EXPECT_EQ(doc["installed"], s != State::Absent);
        // Without a service the key is left out altogether, not set to null.
        EXPECT_EQ(doc.contains("binary_path"), s != State::Absent);
        if (s != State::Absent) {
            EXPECT_EQ(doc["binary_path"], service_exe);
        }
        // Checked after both the text and the JSON run.
        EXPECT_EQ(state(), s) << "status changes nothing";
    }
}

// service log: the end of the log of the installed service's server, as the core reads it; the
// page's box when there is no service.
TEST_F(VoralicService, LogShowsTheLogsEndOrThePagesBox) {
    reset(State::Absent);
    VoralicRun absent = voralic({"service", "log"});
    EXPECT_EQ(absent.status, 10);
    EXPECT_EQ(absent.err, "OPEN RAVODU LOG\nService not installed.\n");

    // Installed but not started: the log's folder is found through the installed service, and no
    // server is running that could write to the log.
    reset(State::Stopped);
    std::string text;
    // 150 lines are more than the 100 that are shown, so the cut can be seen: the first line kept
    // is 150 - 100 + 1 = 51.
    for (int i = 1; i <= 150; ++i)
        text += "line " + std::to_string(i) + "\n";
    // The log lies beside the service's executable, here in the scratch install folder.
    const fs::path log = fs::path(service_exe).parent_path() / "ravodu.log";
    std::ofstream(log) << text;
    VoralicRun r = voralic({"service", "log", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    Json doc = Json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    const Lines lines = doc["lines"].get<Lines>();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "line 51");
    EXPECT_EQ(lines.back(), "line 150");
    // The core gets the same limit of 100, so the two must agree line by line, not just at the
    // ends.
    EXPECT_EQ(lines, *LastLogLines(log.string(), 100));
}
