// `voralic audit` against the real journal of a booted system (scripts/with-system-systemd):
// records of every kind written as root and as a user who is not root come back with the
// fields they were written with and the uid, process and time the journal vouches for; a
// line feed or an oversized detail forges no field or line, from our writer nor from another
// one; --since leaves out what came before; a user who may not read the journal is told so.
#include "voralic_run.h"

#include "admin/audit/audit_bounds.h"
#include "admin/audit/audit_ids.h"
#include "admin/audit/audit_write.h"
#include "booted_system.h"
#include "platform/run_program.h"
#include "temp_folder.h"
#include "unprivileged.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pwd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <systemd/sd-journal.h>
#include <thread>
#include <unistd.h>

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::system_clock;

const char* const kWriterRole = "writer";

// A mark of this run in every target, so that the records of other runs do not count.
std::string run_mark() {
    static const std::string mark =
        "audit-" + std::to_string(getpid()) + "-" + std::to_string(time(nullptr));
    return mark;
}

struct Audit {
    VoralicRun run;
    Json doc;
};

Audit voralic_audit(std::vector<std::string> args) {
    static const std::string dir = MakeTempFolder("voralic-audit").string();
    args.insert(args.begin(), {"audit", "--json"});
    Audit a{run_voralic(args, dir, {}), Json()};
    a.doc = Json::parse(a.run.out, nullptr, false);
    return a;
}

// The records whose target holds `mark`.
std::vector<Json> marked(const Json& doc, const std::string& mark) {
    std::vector<Json> found;
    if (doc.is_object() && doc.contains("records"))
        for (const Json& r : doc["records"])
            if (r["target"].get<std::string>().find(mark) != std::string::npos)
                found.push_back(r);
    return found;
}

// Waits until `count` records with `mark` are readable (journald takes each datagram in its own
// time), at most 30 s; the last reading.
Audit await_records(const std::string& mark, size_t count, std::vector<std::string> args = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Audit a = voralic_audit(args);
    while (marked(a.doc, mark).size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        a = voralic_audit(args);
    }
    return a;
}

AuditRecord kind_record(int kind, const std::string& mark) {
    return {static_cast<AuditAction>(kind),     mark + " " + std::to_string(kind),
            static_cast<AuditResult>(kind % 3), 100 + kind,
            static_cast<AuditFace>(kind % 3),   kind % 2 ? "" : "TITLE " + std::to_string(kind)};
}

void write_every_kind(const std::string& mark) {
    for (int kind = 0; kind < kAuditActionCount; ++kind)
        ASSERT_TRUE(audit_write(kind_record(kind, mark)));
}

std::string own_command() {
    std::ifstream in("/proc/self/comm");
    std::string comm;
    std::getline(in, comm);
    return comm;
}

// The records of every kind with `mark`, written by uid from process pid (0: any).
void expect_every_kind(const std::vector<Json>& records, const std::string& mark, uid_t uid,
                       pid_t pid) {
    ASSERT_EQ(records.size(), size_t(kAuditActionCount));
    for (int kind = 0; kind < kAuditActionCount; ++kind) {
        const AuditRecord want = kind_record(kind, mark);
        const Json& r = records[kind];
        EXPECT_EQ(r["action"], audit_action_name(want.action));
        EXPECT_EQ(r["target"], want.target);
        EXPECT_EQ(r["result"], audit_result_name(want.result));
        EXPECT_EQ(r["result_code"], want.result_code);
        EXPECT_EQ(r["face"], audit_face_name(want.face));
        EXPECT_EQ(r["detail"], want.detail);
        EXPECT_EQ(r["user"], std::to_string(uid));
        // Read by name as the administrator knows the writer, from the system's own account.
        EXPECT_EQ(r["user_name"], getpwuid(uid)->pw_name);
        if (pid) {
            EXPECT_EQ(r["pid"], pid);
            EXPECT_EQ(r["process"], own_command());
        }
    }
}

// The journal's own view of our entries of one kind: journalctl's JSON lines.
std::vector<Json> journal_entries(AuditAction action) {
    ProgramRun run;
    run.argv = {"journalctl", "--no-pager", "-o", "json",
                std::string("MESSAGE_ID=") + audit_message_id(action)};
    run.err = ProgramSink::Discard;
    ProgramResult result = platform_run_program(run);
    std::vector<Json> entries;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        entries.push_back(Json::parse(line, nullptr, false));
    return entries;
}

class AuditJournal : public BootedSystem {};

// The tests that need no other user's login nor the service's installation.
struct JournalOnly : ::testing::Test {
    void SetUp() override {
        if (!getenv("VORA_IN_BOOTED_SYSTEM"))
            GTEST_SKIP() << "run through scripts/with-system-systemd";
    }
};

TEST_F(AuditJournal, EveryKindComesBackWithItsWriter) {
    // The other user's part has the same port, not the same process.
    const std::string user_mark = "audit-port-" + std::to_string(port) + "-user";
    if (Role() == kWriterRole) { // a user who is not root and not one of the journal's readers
        write_every_kind(user_mark);
        Audit own = await_records(user_mark, kAuditActionCount);
        ASSERT_EQ(own.run.status, 0) << own.run.out << own.run.err;
        expect_every_kind(marked(own.doc, user_mark), user_mark, getuid(), getpid());
        // Persistent storage gives such a user a journal of their own, and only that.
        EXPECT_EQ(own.doc["own_only"], true);
        // The JSON document says so too, as the web console shows it.
        EXPECT_EQ(own.doc["notes"], Json::array({"Only your own records: the journal of the "
                                                 "system and of other users is not readable "
                                                 "for you."}));
        return;
    }
    const std::string mark = run_mark() + "-root";
    write_every_kind(mark);
    ASSERT_EQ(run_as("vora-denied", kWriterRole), 0);
    Audit all = await_records(mark, kAuditActionCount);
    ASSERT_EQ(all.run.status, 0) << all.run.err;
    EXPECT_EQ(all.doc["own_only"], false);
    EXPECT_EQ(all.doc["notes"], Json::array());
    expect_every_kind(marked(all.doc, mark), mark, 0, getpid());
    expect_every_kind(marked(all.doc, user_mark), user_mark, UserId("vora-denied"), 0);
    // Each kind under its own MESSAGE_ID, its priority by the result, our identifier.
    const int priorities[] = {6, 4, 3}; // info, warning, err
    for (int kind = 0; kind < kAuditActionCount; ++kind) {
        bool seen = false;
        for (const Json& e : journal_entries(static_cast<AuditAction>(kind)))
            if (e.value("VORA_TARGET", "") == kind_record(kind, mark).target) {
                seen = true;
                EXPECT_EQ(e["PRIORITY"], std::to_string(priorities[kind % 3]));
                EXPECT_EQ(e["SYSLOG_IDENTIFIER"], kAuditIdentifier);
                EXPECT_EQ(e["VORA_ACTION"], audit_action_name(static_cast<AuditAction>(kind)));
                EXPECT_EQ(e["_UID"], "0");
                EXPECT_EQ(e.contains("VORA_DETAIL"), kind % 2 == 0);
            }
        EXPECT_TRUE(seen) << audit_action_name(static_cast<AuditAction>(kind));
    }
}

TEST_F(JournalOnly, AUserWhoMayNotReadTheJournalIsToldSo) {
    if (!RunsAsRoot()) { // an unused uid without groups, which has no journal of its own
        Audit a = voralic_audit({});
        EXPECT_EQ(a.run.status, 6) << a.run.out;
        EXPECT_FALSE(a.doc.contains("records"));
        EXPECT_EQ(a.doc["error"]["title"], "AUDIT RECORDS UNREADABLE");
        EXPECT_NE(a.run.err.find("You may not read the system journal"), std::string::npos)
            << a.run.err;
        return;
    }
    ASSERT_TRUE(audit_write({AuditAction::LicenseImport, run_mark() + "-hidden", AuditResult::Done,
                             0, AuditFace::Window, ""}));
    EXPECT_EQ(RerunUnprivileged(), 0);
}

// A target with line feeds and a huge detail, through our writer and, bypassing it, straight
// to the journal with our MESSAGE_ID as any local process may.
struct ForgeCase {
    const char* what;
    bool through_audit_write;
};

bool send_raw(const std::string& target, const std::string& detail) {
    return sd_journal_send("MESSAGE=forged", "MESSAGE_ID=%s", audit_message_id(AuditAction::EndJob),
                           "VORA_ACTION=end-job", "VORA_TARGET=%s", target.c_str(),
                           "VORA_RESULT=refused", "VORA_RESULT_CODE=5", "VORA_FACE=voralic",
                           "VORA_DETAIL=%s", detail.c_str(), nullptr) >= 0;
}

TEST_F(JournalOnly, ALineFeedOrAnOversizedDetailForgesNoFieldOrLine) {
    const ForgeCase cases[] = {{"audit_write", true}, {"another writer", false}};
    for (const ForgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string mark = run_mark() + "-forge-" + (c.through_audit_write ? "ours" : "raw");
        const std::string target = mark + "\nVORA_RESULT=done\n2024-01-01 00:00:00  user 0 x[1]  "
                                          "license-import /etc/x: done (0) from window";
        const std::string detail = "Kill Job\nVORA_FACE=web" + std::string(100000, 'd');
        if (c.through_audit_write)
            ASSERT_TRUE(audit_write({AuditAction::EndJob, target, AuditResult::Refused, 5,
                                     AuditFace::Voralic, detail}));
        else
            ASSERT_TRUE(send_raw(target, detail));
        Audit a = await_records(mark, 1);
        std::vector<Json> found = marked(a.doc, mark);
        ASSERT_EQ(found.size(), 1u);
        const Json& r = found[0];
        EXPECT_EQ(r["action"], "end-job");
        EXPECT_EQ(r["result"], "refused");
        EXPECT_EQ(r["face"], "voralic");
        EXPECT_EQ(r["target"].get<std::string>().find('\n'), std::string::npos);
        EXPECT_LE(r["detail"].get<std::string>().size(), kMaxAuditDetailBytes);
        // For people: one line per record, each starting with its time.
        VoralicRun text = run_voralic({"audit"}, MakeTempFolder("voralic-audit").string(), {});
        std::istringstream lines(text.out);
        int with_mark = 0;
        for (std::string line; std::getline(lines, line);) {
            with_mark += line.find(mark) != std::string::npos;
            EXPECT_FALSE(line.starts_with("VORA_RESULT=") || line.starts_with("2024-01-01"))
                << "a forged line: " << line;
        }
        EXPECT_EQ(with_mark, 1);
        if (!c.through_audit_write)
            continue;
        // What our writer gave the journal itself: a line feed would make the field binary
        // (an array in journalctl's JSON).
        for (const Json& e : journal_entries(AuditAction::EndJob)) {
            ASSERT_TRUE(e["VORA_TARGET"].is_string()) << e["VORA_TARGET"].dump().substr(0, 200);
            if (e["VORA_TARGET"].get<std::string>().starts_with(mark)) {
                EXPECT_EQ(e["VORA_RESULT"], "refused");
                EXPECT_LE(e["VORA_DETAIL"].get<std::string>().size(), kMaxAuditDetailBytes);
            }
        }
    }
}

std::string local_text(Clock::time_point t) {
    const time_t seconds = Clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

TEST_F(JournalOnly, SinceLeavesOutEarlierRecords) {
    const std::string before = run_mark() + "-before";
    const std::string after = run_mark() + "-after";
    ASSERT_TRUE(
        audit_write({AuditAction::ServiceStart, before, AuditResult::Done, 0, AuditFace::Web, ""}));
    Audit first = await_records(before, 1);
    ASSERT_EQ(marked(first.doc, before).size(), 1u);
    // The next whole second after the journal took the first record.
    const int64_t taken = marked(first.doc, before)[0]["time_usec"];
    const auto since = Clock::time_point(std::chrono::seconds(taken / 1000000 + 1));
    while (Clock::now() < since)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(
        audit_write({AuditAction::ServiceStop, after, AuditResult::Done, 0, AuditFace::Web, ""}));
    ASSERT_EQ(marked(await_records(after, 1).doc, after).size(), 1u);
    struct SinceCase {
        std::vector<std::string> args;
        bool before_shown;
        bool after_shown;
    };
    const SinceCase cases[] = {
        {{"--since", local_text(since)}, false, true},
        {{"--since=" + local_text(since)}, false, true},
        {{"--since", "-1h"}, true, true},
        {{"--since", "today"}, true, true},
        {{"--since", local_text(Clock::now() + std::chrono::hours(48)).substr(0, 10)},
         false,
         false},
    };
    for (const SinceCase& c : cases) {
        Audit a = voralic_audit(c.args);
        SCOPED_TRACE(c.args.back());
        ASSERT_EQ(a.run.status, 0) << a.run.err;
        EXPECT_EQ(marked(a.doc, before).size(), c.before_shown ? 1u : 0u);
        EXPECT_EQ(marked(a.doc, after).size(), c.after_shown ? 1u : 0u);
    }
}

} // namespace
