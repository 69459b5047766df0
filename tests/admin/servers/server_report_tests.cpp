// The lines the server pages show, and voralic prints, for each request.
#include "admin/servers/server_report.h"

#include "fake_peer.h"
#include "misbehaving_peer.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

using Lines = std::vector<std::string>;

// Builds a record from the values FormatJobLine prints. Weekday and month count from 0, with
// Sunday and January first, while the day of the month is the plain number. strcpy checks no
// length, so the names must fit the record's fields with their closing zero.
JobRecord job(uint32_t pid, const char* host, const char* user, const char* program, int weekday,
              int month, int day, int hour, int minute) {
    JobRecord r;
    r.pid = pid;
    std::strcpy(r.host, host);
    std::strcpy(r.user, user);
    std::strcpy(r.program, program);
    r.weekday = weekday;
    r.month = month;
    r.day = day;
    r.hour = hour;
    r.minute = minute;
    return r;
}

std::string server_text(int port) {
    return std::to_string(port) + "@127.0.0.1";
}

// Opens a connection for the tests that expect one. The check is EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value; after a failure the caller gets
// whatever conn holds.
Connection* open_text(const std::string& text) {
    OpenedServer opened = OpenServerText(text);
    EXPECT_FALSE(opened.failure);
    return opened.conn;
}

} // namespace

// The process id is right-aligned in 8 characters, the host is padded to 16 and the program to 16,
// with a blank between columns; the user's column with its gap takes 10. Thus 4312 is printed
// after four blanks. The day is padded with a blank to two characters, hour and minute with a
// zero.
TEST(FormatJobLine, ColumnsAndNames) {
    struct Case {
        JobRecord job;
        const char* line;
    } cases[] = {
        {job(4312, "ws-alice", "alice", "tessaly_cad", 1, 0, 5, 9, 7),
         "    4312@ws-alice         alice     tessaly_cad      Mon Jan  5 09:07"},
        {job(88001, "cluster-n12", "dave", "ornith_sim", 6, 11, 31, 23, 59),
         "   88001@cluster-n12      dave      ornith_sim       Sat Dec 31 23:59"},
        // Full-width fields push the rest to the right rather than being cut.
        {job(123456789, "abcdefghijklmnop", "longuser", "abcdefghijklmnop", 0, 5, 10, 0, 0),
         "123456789@abcdefghijklmnop longuser  abcdefghijklmnop Sun Jun 10 00:00"},
        // A start the record could not decode must not index past the name tables.
        {job(7, "h", "u", "p", -1, -1, -1, -1, -1),
         "       7@h                u         p                ??? ??? -1 -1:-1"},
        {job(UINT32_MAX, "h", "u", "p", 0, 0, 1, 1, 1),
         "4294967295@h                u         p                Sun Jan  1 01:01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatJobLine(c.job), c.line);
}

TEST(ParseJobLine, ReadsBackWhatFormatJobLineWrites) {
    // The largest id has ten digits, two more than its column, so the line starts without blanks
    // and the parser must not rely on fixed positions.
    JobRecord r = job(UINT32_MAX, "cluster-n12", "dave", "ornith_sim", 4, 3, 30, 23, 59);
    std::optional<JobRef> ref = ParseJobLine(FormatJobLine(r));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->pid, UINT32_MAX);
    EXPECT_EQ(ref->host, "cluster-n12");
}

// The parser skips leading blanks and tabs, reads a decimal id up to '@' and takes the host up to
// the next blank; an empty host is accepted. 4294967296 is one more than uint32_t can hold and
// must be refused, not wrapped round to 0.
TEST(ParseJobLine, Table) {
    struct Case {
        const char* line;
        bool ok;
        uint32_t pid;
        const char* host;
    } cases[] = {
        {"4312@ws-alice", true, 4312, "ws-alice"},
        {" \t 17@h rest of line", true, 17, "h"},
        {"17@", true, 17, ""},
        {"RUNNING", false, 0, ""},
        {"   No entries.", false, 0, ""},
        {"0@host", false, 0, ""},   // no job has process id 0
        {"012@host", false, 0, ""}, // nor a leading zero
        {"4294967296@host", false, 0, ""},
        {"99999999999999999999999@host", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        std::optional<JobRef> ref = ParseJobLine(c.line);
        // Fatal, so that a wrongly refused line stops the test before ref is dereferenced below.
        ASSERT_EQ(ref.has_value(), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(ref->pid, c.pid) << c.line;
            EXPECT_EQ(ref->host, c.host) << c.line;
        }
    }
}

TEST(JobBlockLines, HeadingThenJobsOrNoEntries) {
    EXPECT_EQ(JobBlockLines(false, {}), (Lines{"RUNNING", "   No entries."}));
    EXPECT_EQ(JobBlockLines(true, {}), (Lines{"WAITING", "   No entries."}));
    JobRecord r = job(1, "h", "u", "p", 2, 1, 17, 14, 30);
    // The same record twice gives two lines: the block neither merges duplicates nor reorders.
    EXPECT_EQ(JobBlockLines(true, {r, r}), (Lines{"WAITING", FormatJobLine(r), FormatJobLine(r)}));
}

TEST(SplitListItem, KeyInBrackets) {
    struct Case {
        const char* item;
        // No key and an empty key are different answers: "[]Specify a Server" has the key "",
        // while a plain line has none. Hence the optional.
        std::optional<std::string> key;
        const char* shown;
    } cases[] = {
        {"[tessaly]   tessaly_cad", "tessaly", "   tessaly_cad"},
        {"[]Specify a Server", "", "Specify a Server"},
        {"[BACK]<-- BACK", "BACK", "<-- BACK"},
        {"plain line", std::nullopt, "plain line"},
        {"[no end", std::nullopt, "[no end"},
        {" [not at start]", std::nullopt, " [not at start]"},
    };
    // A key counts only when the bracket opens the item and is closed; otherwise the item is shown
    // unchanged, brackets included.
    for (const Case& c : cases) {
        ListItem item = SplitListItem(c.item);
        EXPECT_EQ(item.key, c.key) << c.item;
        EXPECT_EQ(item.shown, c.shown) << c.item;
    }
}

TEST(VendorSummaryItems, ProductsCarryTheVendorOfTheHeaderAbove) {
    // The vendor is the text before the blanks that precede the quoted name. Without a quote the
    // line does not count as a header, and the result is empty.
    EXPECT_EQ(VendorOfHeader("tessaly 'Northwind' (t.lic)"), "tessaly");
    EXPECT_EQ(VendorOfHeader("tessaly   'x' (f)"), "tessaly");
    EXPECT_EQ(VendorOfHeader("tessaly (no quote)"), "");
    EXPECT_EQ(VendorOfHeader("tessaly"), "");

    // The lines cover the combinations of header or product with vendor known or not. Only a
    // product with a known vendor gets the "[vendor]" prefix; a header stays bare, and so does a
    // product whose vendor is empty.
    VendorSummary s;
    s.lines = {{false, "", "   orphan"},
               {true, "tessaly", "tessaly 'N' (t.lic)"},
               {false, "tessaly", "   tessaly_cad"},
               {true, "", "odd header"},
               {false, "", "   unkeyed"}};
    EXPECT_EQ(VendorSummaryItems(s),
              (Lines{"   orphan", "tessaly 'N' (t.lic)", "[tessaly]   tessaly_cad", "odd header",
                     "   unkeyed"}));
    // An empty summary still gives one line to show, and it carries no key.
    EXPECT_EQ(VendorSummaryItems({}), (Lines{"NO VENDOR INFORMATION FOUND"}));
}

// The indent tells a product line from a vendor header: two blanks are enough, one is not. The
// name then ends at the next blank, so the date and the description are dropped.
TEST(ProductOfLine, NeedsTwoLeadingBlanks) {
    EXPECT_EQ(ProductOfLine("   tessaly_cad   31-dec-2026   Tessaly"), "tessaly_cad");
    EXPECT_EQ(ProductOfLine("  p"), "p");
    EXPECT_EQ(ProductOfLine(" p"), "");
    EXPECT_EQ(ProductOfLine("tessaly 'N' (f)"), "");
}

// The number may be 1 to 3 as far as the accepted lines go, and 4 is refused. The two kinds differ
// when nothing follows the colon: a member line then names no server at all, while a proxy line
// gives an empty string.
TEST(ServerOfInfoLine, MemberAndProxyLines) {
    struct Case {
        const char* line;
        std::optional<std::string> server;
    } cases[] = {
        {"  SERVER 2: 31011@beta  (up)", "31011@beta"},
        {"SERVER 1:alpha", "alpha"},
        {"SERVER 4: delta", std::nullopt},
        {"SERVER 2:", std::nullopt},
        {"  PROXY FOR: (a b c)", "(a b c)"},
        {"PROXY FOR:", ""},
        {"VENDOR SERVER 2: x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerOfInfoLine(c.line), c.server) << c.line;
}

// The remembered vendor is not cut to the 31 characters of the old buffer: its products must
// still be asked for by their vendor's real name.
TEST(VendorOfHeader, KeepsALongVendorNameWhole) {
    // Forty characters, nine more than the 31 of the old limit, so any cut would show.
    const std::string name(40, 'v');
    EXPECT_EQ(VendorOfHeader(name + " 'Customer' (f.lic)"), name);
}

TEST(ProductDetailBlock, HeadingAndBlankLines) {
    EXPECT_EQ(ProductDetailBlock("v", "p", {"a", "b"}),
              (Lines{"VENDOR:v PRODUCT:p", "", "a", "b", ""}));
    // The item that leads back uses the same bracket form as the products, so one SplitListItem
    // call serves both and the key "BACK" tells them apart.
    EXPECT_EQ(SplitListItem(kVendorBackItem).key, "BACK");
}

// Success is the one result without a message. A code outside the known ones, here -99, gets the
// same text as kEndJobOtherAnswer, so a caller has something to show for it too.
TEST(KillErrorMessage, EveryResult) {
    EXPECT_FALSE(KillErrorMessage(kEndJobDone));
    struct Case {
        int result;
        Lines lines;
    } cases[] = {
        {kEndJobNotFound, {"Job not found:", "  Program probably finished already."}},
        {kEndJobDenied, {"Permission denied", "  You are not authorized to terminate this job."}},
        {kEndJobSendFailed, {"Error while sending request"}},
        {kEndJobNoReply, {"Error receiving reply"}},
        {kEndJobOtherAnswer, {"Unknown error"}},
        {kEndJobNoKey,
         {"No job-end key is configured", "  Set VORA_JOB_END_KEY or VORA_JOB_END_KEY_FILE."}},
        {-99, {"Unknown error"}},
    };
    for (const Case& c : cases) {
        std::optional<ServerMessage> m = KillErrorMessage(c.result);
        // Printing the code names the failing case, and the fatal check guards the dereferences
        // below.
        ASSERT_TRUE(m) << c.result;
        EXPECT_EQ(m->title, "KILL ERROR");
        EXPECT_EQ(m->lines, c.lines) << c.result;
    }
    EXPECT_EQ(NotALicenseMessage().title, "USER ERROR");
    EXPECT_EQ(NotALicenseMessage().lines, Lines{"Not a license"});
}

TEST(OpenServerText, ChecksTheTextBeforeConnecting) {
    // Nothing accepts on this port, so a text that passes the checks fails in the connecting step,
    // which tells the two kinds of failure apart.
    RefusingPort refusing;
    const std::string closed = server_text(refusing.port);
    // Blanks and colons both separate servers outside parentheses, so "a b" and "a:b" count as
    // two, and "::" holds none. The second line of a failure repeats the text as given, except for
    // too many servers, where it explains the group form.
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"(a b", {"Invalid server string", "(a b"}},
        {"::", {"Invalid server string", "::"}},
        {"a b", {"Too many servers specified", "Use (a b c) to specify a redundant server"}},
        {"a:b", {"Too many servers specified", "Use (a b c) to specify a redundant server"}},
        {closed, {"Failed to open server", closed}},
        // A redundant group is one server: it gets as far as connecting.
        {"(" + closed + " " + closed + ")",
         {"Failed to open server", "(" + closed + " " + closed + ")"}},
    };
    for (const Case& c : cases) {
        OpenedServer opened = OpenServerText(c.text);
        EXPECT_EQ(opened.conn, nullptr) << c.text;
        ASSERT_TRUE(opened.failure) << c.text;
        EXPECT_EQ(opened.failure->title, "SERVER ERROR");
        EXPECT_EQ(opened.failure->lines, c.lines) << c.text;
    }
    // Empty text is neither a connection nor a failure, so a caller must test both members and
    // cannot take a missing failure as success.
    OpenedServer empty = OpenServerText("");
    EXPECT_EQ(empty.conn, nullptr);
    EXPECT_FALSE(empty.failure);
}

class ServerReportTest : public ::testing::Test {
  protected:
    RavoduProcess server;
    std::string text;

    // The address can be built only after the server has started, since the port is known then. A
    // failed ASSERT leaves this helper but not the test that called it.
    void start(const std::string& data) {
        ASSERT_TRUE(server.start("HOST: 127.0.0.1\n" + data));
        text = server_text(server.port);
    }
};

TEST_F(ServerReportTest, InformationLines) {
    start("INFO: first\nINFO: second\n");
    ServerInfo info = ReadServerInfo(open_text(text));
    EXPECT_TRUE(info.answered);
    EXPECT_FALSE(info.report.failure);
    EXPECT_EQ(info.report.lines, (Lines{"first", "second"}));
}

TEST_F(ServerReportTest, NoInformationSaysTheServerMayBeTooOld) {
    start("");
    ServerInfo info = ReadServerInfo(open_text(text));
    // An empty reply is not a failure: answered turns false, failure stays empty, and the report
    // holds two lines that can be shown like ordinary information.
    EXPECT_FALSE(info.answered);
    EXPECT_FALSE(info.report.failure);
    EXPECT_EQ(info.report.lines,
              (Lines{"No server information available.", "Server version may be too old."}));
}

TEST_F(ServerReportTest, SummaryLines) {
    start("SUMMARY: Product  Licenses\nSUMMARY: cad      10\n");
    ServerReport report = ReadLicenseSummary(open_text(text));
    EXPECT_FALSE(report.failure);
    EXPECT_EQ(report.lines, (Lines{"Product  Licenses", "cad      10"}));
}

TEST_F(ServerReportTest, RunningAndWaitingJobs) {
    start("RUN: alice | ws-alice | 4312 | cad | Mon Jan  5 09:07\n"
          "RUN: bob | ws-bob | 10077 | cad | Tue Feb 17 14:30\n");
    // The second argument picks the list: false for running jobs, true for waiting ones. Each
    // request is made on a connection opened for it.
    JobListing running = ReadJobList(open_text(text), false);
    EXPECT_FALSE(running.failure);
    ASSERT_EQ(running.jobs.size(), 2u);
    EXPECT_EQ(FormatJobLine(running.jobs[0]),
              "    4312@ws-alice         alice     cad              Mon Jan  5 09:07");
    EXPECT_EQ(running.jobs[1].pid, 10077u);
    JobListing waiting = ReadJobList(open_text(text), true);
    EXPECT_FALSE(waiting.failure);
    // No waiting jobs is a good answer with an empty list, which callers must tell from a failure.
    EXPECT_TRUE(waiting.jobs.empty());
}

TEST_F(ServerReportTest, VendorSummaryAndProductDetails) {
    start("VENDOR: tessaly | Northwind | t.lic\n"
          "PRODUCT: tessaly | cad | 31-dec-2026 | CAD modeller\n"
          "DETAIL: tessaly | cad | Licenses: 10 floating\n"
          "DETAIL: tessaly | cad | Version: 2025.1\n");
    VendorSummary summary = ReadVendorSummary(open_text(text));
    EXPECT_FALSE(summary.failure);
    // Follows the path of the page: the summary becomes items, the product's item gives back its
    // vendor as the key, and its shown text gives the product name. Those two values are what the
    // request for details needs.
    Lines items = VendorSummaryItems(summary);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], "tessaly 'Northwind' (t.lic)");
    ListItem product = SplitListItem(items[1]);
    EXPECT_EQ(product.key, "tessaly");
    EXPECT_EQ(ProductOfLine(product.shown), "cad");

    EXPECT_EQ(ReadProductDetails(open_text(text), "tessaly", "cad"),
              (Lines{"Licenses: 10 floating", "Version: 2025.1"}));
    // A product the server does not know gives no lines, the same as one without details.
    EXPECT_TRUE(ReadProductDetails(open_text(text), "tessaly", "nothing").empty());
}

TEST(ServerReportFailures, RequestsOnAConnectionThatIsGone) {
    // A request on no connection fails the way a refused send does.
    ServerInfo info = ReadServerInfo(nullptr);
    // Fatal for the sake of the dereference below. The texts differ from request to request, so
    // the message tells which one failed; for jobs it also tells the running list from the waiting
    // one.
    ASSERT_TRUE(info.report.failure);
    EXPECT_EQ(info.report.failure->lines, Lines{"Server info request failed"});
    EXPECT_EQ(ReadLicenseSummary(nullptr).failure->lines,
              Lines{"Server summary list request failed"});
    EXPECT_EQ(ReadJobList(nullptr, false).failure->lines, Lines{"Server run list request failed"});
    EXPECT_EQ(ReadJobList(nullptr, true).failure->lines, Lines{"Server wait list request failed"});
    EXPECT_EQ(ReadVendorSummary(nullptr).failure->lines,
              Lines{"Server vendor list request failed"});
}

// Far below every bound: the list of a large site comes whole, without a message.
TEST(ServerReportBounds, ALargeSitesJobsListWhole) {
    // The peer sends the whole prepared list as its single step, so the count and the last record
    // show whether the reader stopped early.
    FakePeer peer({{large_job_list(kLargeSiteJobs)}});
    ServerEntry e = peer.entry();
    JobListing listing = ReadJobList(open_server(&e, -1, 5.0, 5.0, nullptr), false);
    EXPECT_FALSE(listing.failure);
    ASSERT_EQ(listing.jobs.size(), kLargeSiteJobs);
    // The ids rise by one from 1000, so the last of n jobs has 1000 + n - 1. Checking it catches a
    // list of the right length whose end was misread.
    EXPECT_EQ(listing.jobs.back().pid, 1000 + kLargeSiteJobs - 1);
}

TEST(ServerReportFailures, AServerThatClosesAtOnceGivesNoInformation) {
    // A peer without steps closes before any reply. The reader treats that like a server with no
    // information: two explaining lines and no failure.
    FakePeer peer(std::vector<PeerStep>{});
    ServerInfo info = ReadServerInfo(open_text(server_text(peer.port)));
    EXPECT_FALSE(info.answered);
    EXPECT_FALSE(info.report.failure);
    EXPECT_EQ(info.report.lines.size(), 2u);
}
