// The lines the server pages show, from replies cut at every byte and stalled: what was read
// before the fault stays shown.
#include "app/server_report.h"
#include "fault_cases.h"

#include <gtest/gtest.h>

#include <future>

namespace {

constexpr double kCloseSeen = 2.9;
constexpr double kSlack = 4.0;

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

template <typename F> std::function<std::vector<Bytes>(const Bytes&)> fixed(F make) {
    return [make](const Bytes&) { return make(); };
}

const char* const kJob1 = "    4312@ws-alice         alice     tessaly_cad      Mon Jan  5 09:07";
const char* const kJob2 = "   10077@ws-bob.example   bob       render           Tue Feb 17 14:30";
const char* const kJob3 = "   65001@build-farm-node- caroline  tessaly_viewer_x Sat Dec 31 23:59";

// Each kind with the lines of the whole reply and those of a reply cut in its third message.
struct PageCase {
    ReplyKind kind;
    Results cut_in_third;
};

std::vector<PageCase> page_cases() {
    client_reply_kinds(); // sets up what the readers need
    return {
        {{"job list", fixed(job_messages), shown_jobs, {"RUNNING", kJob1, kJob2, kJob3}, nullptr},
         {"RUNNING", kJob1, kJob2}},
        {{"server information",
          fixed(info_messages),
          shown_info,
          {"VORA license server on ws-01", "Started Mon Jan  5 09:00 (pid 812)", "Vendors: 2",
           "Users: 12"},
          nullptr},
         // The second line's first half came, its end did not.
         {"VORA license server on ws-01"}},
        {{"license summary",
          fixed(summary_messages),
          shown_summary,
          {"cad          10 licenses   4 in use", "render        2 licenses   0 in use",
           "viewer       25 licenses  11 in use", "total        37 licenses  15 in use"},
          nullptr},
         {"cad          10 licenses   4 in use", "render        2 licenses   0 in use",
          "viewer       25 licenses  11 in use"}},
        {{"vendor summary",
          fixed(vendor_messages),
          shown_vendors,
          {"tessaly 'Northwind' (t.lic)",
           "[tessaly]   cad                              31-dec-2026   CAD modeller",
           "[tessaly]   render                           permanent   Renderer",
           "orbis 'Northwind' (o.lic)",
           "[orbis]   viewer                           1-jan-2027   (null)"},
          nullptr},
         {"tessaly 'Northwind' (t.lic)",
          "[tessaly]   cad                              31-dec-2026   CAD modeller"}},
        {{"product details",
          product_messages,
          shown_product,
          {"VENDOR:tessaly PRODUCT:cad", "", "Licenses: 10", "Version: 2025.1", "In use: 4", ""},
          nullptr},
         {}},
    };
}

std::string where(const ReplyKind& k, const Fault& f) {
    return k.name + ", " + fault_name(f.type) + " at byte " + std::to_string(f.pos);
}

} // namespace

TEST(PageFaults, CutAtEveryByteShowsTheLinesReadBefore) {
    for (const PageCase& pc : page_cases()) {
        const ReplyKind& k = pc.kind;
        Stream s = layout(k);
        std::vector<Results> ends = boundary_results(k);
        EXPECT_EQ(ends.back(), k.full) << k.name << show(ends.back());
        if (s.starts.size() > 3) {
            size_t mid_third = (s.starts[2] + s.starts[3]) / 2;
            EXPECT_EQ(run_case(k, {FaultType::Cut, mid_third}).results, pc.cut_in_third) << k.name;
        }
        for (size_t pos = 0; pos <= s.bytes.size(); ++pos) {
            Fault f{FaultType::Cut, pos};
            Outcome o = run_case(k, f);
            EXPECT_EQ(o.results, ends[whole_messages_before(s, pos)]) << where(k, f);
            EXPECT_LT(o.seconds, kCloseSeen) << where(k, f);
        }
    }
}

TEST(PageFaults, NothingSentShowsTheEmptyListTexts) {
    std::vector<PageCase> pcs = page_cases();
    const Results expected[] = {
        {"RUNNING", "   No entries."},
        {"No server information available.", "Server version may be too old."},
        {},
        {"NO VENDOR INFORMATION FOUND"},
        {"VENDOR:tessaly PRODUCT:cad", "", ""},
    };
    for (size_t i = 0; i < pcs.size(); ++i)
        EXPECT_EQ(run_case(pcs[i].kind, {FaultType::Cut, 0}).results, expected[i])
            << pcs[i].kind.name;
}

// A stall in the payload of the second message (the first for product details), side by side.
TEST(PageFaults, StallShowsTheLinesReadBeforeWithinTheWait) {
    std::vector<PageCase> pcs = page_cases();
    struct Case {
        const ReplyKind* kind;
        Fault fault;
        Results kept;
        std::future<Outcome> outcome;
    };
    std::vector<Case> cases;
    for (const PageCase& pc : pcs) {
        Stream s = layout(pc.kind);
        size_t m = s.starts.size() >= 3 ? 1 : 0;
        Fault f{FaultType::Stall, (s.starts[m] + 4 + s.starts[m + 1]) / 2};
        Results kept = run_case(pc.kind, {FaultType::Cut, s.starts[m]}).results;
        cases.push_back({&pc.kind, f, kept, {}});
    }
    // Only the vendor case uses the pattern matcher, whose state is shared: one such case here.
    for (Case& c : cases)
        c.outcome = std::async(std::launch::async, run_case, std::cref(*c.kind), c.fault);
    for (Case& c : cases) {
        Outcome o = c.outcome.get();
        EXPECT_EQ(o.results, c.kept) << where(*c.kind, c.fault);
        EXPECT_LT(o.seconds, kPayloadWaitMs / 1000.0 + kSlack) << where(*c.kind, c.fault);
    }
}
