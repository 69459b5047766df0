// The lines the server pages show, from replies cut at every byte and stalled: what was read
// before the fault stays shown.
#include "admin/servers/server_report.h"
#include "fault_cases.h"

#include <gtest/gtest.h>

#include <future>

namespace {

constexpr double kCloseSeen = 2.9;
constexpr double kSlack = 4.0;

// The failure's title becomes one more line, so page lines and failure are compared as one list.
// The expected lists below hold no such line, so a reader that reports a failure after a cut or a
// stall fails its case.
Results with_failure(std::vector<std::string> lines, const std::optional<ServerMessage>& failure) {
    if (failure)
        lines.push_back("failure: " + failure->title);
    return lines;
}

Results shown_jobs(Connection* c) {
    JobListing l = ReadJobList(c, false);
    return with_failure(JobBlockLines(false, l.jobs), l.failure);
}

Results shown_info(Connection* c) {
    ServerInfo i = ReadServerInfo(c);
    return with_failure(i.report.lines, i.report.failure);
}

Results shown_summary(Connection* c) {
    ServerReport r = ReadLicenseSummary(c);
    return with_failure(r.lines, r.failure);
}

Results shown_vendors(Connection* c) {
    VendorSummary v = ReadVendorSummary(c);
    return with_failure(VendorSummaryItems(v), v.failure);
}

Results shown_product(Connection* c) {
    return ProductDetailBlock("tessaly", "cad", ReadProductDetails(c, "tessaly", "cad"));
}

// Gives a maker that takes no request the signature a reply kind needs. The lambda holds its own
// copy of make, so the returned function may outlive the argument.
template <typename F> std::function<std::vector<Bytes>(const Bytes&)> fixed(F make) {
    return [make](const Bytes&) { return make(); };
}

// Expected text, column for column: the third job fills the 16 places of host and of program,
// leaving a single blank before the next column.
const char* const kJob1 = "    4312@ws-alice         alice     tessaly_cad      Mon Jan  5 09:07";
const char* const kJob2 = "   10077@ws-bob.example   bob       render           Tue Feb 17 14:30";
const char* const kJob3 = "   65001@build-farm-node- caroline  tessaly_viewer_x Sat Dec 31 23:59";

const Results kNoJobs = {"RUNNING", "   No entries."};
const Results kNoInfo = {"No server information available.", "Server version may be too old."};
const Results kNoVendors = {"NO VENDOR INFORMATION FOUND"};
const Results kNoDetails = {"VENDOR:tessaly PRODUCT:cad", "", ""};

// The server pages' report functions over the same replies: `after` holds the shown lines.
std::vector<ReplyKind> page_kinds() {
    client_reply_kinds(); // sets up what the readers need
    const Results jobs = {"RUNNING", kJob1, kJob2, kJob3};
    const Results info = {"VORA license server on ws-01", "Started Mon Jan  5 09:00 (pid 812)",
                          "Vendors: 2", "Users: 12"};
    const Results summary = {
        "cad          10 licenses   4 in use", "render        2 licenses   0 in use",
        "viewer       25 licenses  11 in use", "total        37 licenses  15 in use"};
    const Results vendors = {
        "tessaly 'Northwind' (t.lic)",
        "[tessaly]   cad                              31-dec-2026   CAD modeller",
        "[tessaly]   render                           permanent   Renderer",
        "orbis 'Northwind' (o.lic)",
        "[orbis]   viewer                           1-jan-2027   (null)"};
    // Entry i is the number of leading lines shown after i messages: the first job brings the
    // heading and its own line, so 2, and the last message adds nothing, so 4 comes twice. Before
    // the first message the page shows a placeholder under the heading, which is why entry 0 is
    // replaced.
    std::vector<Results> job_after = prefixes(jobs, {1, 2, 3, 4, 4});
    job_after[0] = kNoJobs;
    std::vector<Results> vendor_after = prefixes(vendors, {0, 1, 2, 3, 4, 5, 5});
    vendor_after[0] = kNoVendors;
    return {
        {"job list", fixed(job_messages), shown_jobs, job_after, nullptr},
        {"server information",
         fixed(info_messages),
         shown_info,
         // Half of the second line is no line.
         {kNoInfo, {info[0]}, {info[0]}, {info[0], info[1]}, info},
         nullptr},
        {"license summary", fixed(summary_messages), shown_summary, prefixes(summary, {0, 1, 3, 4}),
         nullptr},
        {"vendor summary", fixed(vendor_messages), shown_vendors, vendor_after, nullptr},
        {"product details",
         product_messages,
         shown_product,
         {kNoDetails,
          {"VENDOR:tessaly PRODUCT:cad", "", "Licenses: 10", "Version: 2025.1", "In use: 4", ""}},
         nullptr},
    };
}

std::string where(const ReplyKind& k, const Fault& f) {
    return k.name + ", " + fault_name(f.type) + " at byte " + std::to_string(f.pos);
}

} // namespace

TEST(PageFaults, CutAtEveryByteShowsTheLinesReadBefore) {
    for (const ReplyKind& k : page_kinds()) {
        Stream s = layout(k);
        // after is indexed below by the count of whole messages, which runs from none to all, so
        // it needs one entry more than there are messages.
        ASSERT_EQ(k.after.size(), s.starts.size()) << k.name;
        for (size_t pos = 0; pos <= s.bytes.size(); ++pos) {
            Fault f{FaultType::Cut, pos};
            Outcome o = run_case(k, f);
            EXPECT_EQ(o.results, k.after[whole_messages_before(s, pos)])
                << where(k, f) << show(o.results);
            EXPECT_LT(o.seconds, kCloseSeen) << where(k, f);
        }
    }
}

// A stall in the payload of the second message (the first for product details), side by side:
// the page waits the whole payload wait, then shows what it had.
TEST(PageFaults, StallShowsTheLinesReadBeforeWithinTheWait) {
    // The cases point into kinds and the threads read it by reference, so it must stay alive and
    // unchanged until the outcomes are in.
    std::vector<ReplyKind> kinds = page_kinds();
    struct Case {
        const ReplyKind* kind;
        Fault fault;
        Results kept;
        std::future<Outcome> outcome;
    };
    std::vector<Case> cases;
    for (const ReplyKind& k : kinds) {
        Stream s = layout(k);
        size_t m = s.starts.size() >= 3 ? 1 : 0;
        // The stall falls halfway between the end of the 4-byte length prefix and the next
        // message: with starts 100 and 160 it is at (104 + 160) / 2 = 132, 28 bytes into the
        // payload. Message m is therefore incomplete, and after[m] is what stays.
        cases.push_back(
            {&k, {FaultType::Stall, (s.starts[m] + 4 + s.starts[m + 1]) / 2}, k.after[m], {}});
    }
    // Only the vendor case uses the pattern matcher, whose state is shared: one such case here.
    for (Case& c : cases)
        c.outcome = std::async(std::launch::async, run_case, std::cref(*c.kind), c.fault);
    for (Case& c : cases) {
        Outcome o = c.outcome.get();
        EXPECT_EQ(o.results, c.kept) << where(*c.kind, c.fault) << show(o.results);
        // Ending earlier would mean that the reader gave up before its wait was over; the upper
        // limit below catches one that starts a second wait.
        EXPECT_GE(o.seconds, kMessageWaitBound - kWaitTolerance) << where(*c.kind, c.fault);
        EXPECT_LT(o.seconds, kMessageWaitBound + kSlack) << where(*c.kind, c.fault);
    }
}
