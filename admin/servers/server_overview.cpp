/*
 * Asks many servers for version, license summary and vendor list in one run of exchanges, then
 * builds one overview per server. Each server takes three neighbouring exchanges in a fixed order,
 * and the results are found again by that stride. The answers land in a separate record per server
 * and are read once the run is over. A server whose version probe failed gets no lists.
 */
#include "admin/servers/server_overview.h"

#include "client/exchange_bounds.h"
#include "client/list_exchanges.h"
#include "client/reply_bounds.h"

#include <algorithm>

namespace {

// Must equal the number of exchanges ReadServerOverviews adds per text, since it is also the
// stride to a server's first one.
constexpr int kRequestsPerServer = 3;

// Each list's share of the overview's lines (two lists a server).
size_t list_line_share(size_t servers) {
    // Two servers have four lists, so each gets a quarter of kOverviewLines. The max avoids
    // dividing by zero when there are no servers. The floor can lift the sum of all shares above
    // kOverviewLines when there are many servers.
    const size_t share = kOverviewLines / std::max<size_t>(1, 2 * servers);
    return std::clamp(share, kOverviewListLinesFloor, kMaxReplyLines);
}

// The requests of one server and where their answers go.
struct Answers {
    std::vector<unsigned char> version;
    std::vector<std::string> summary;
    std::vector<VendorMessage> vendors;
};

// Why a list that did not end as the server ends it is not whole: its bound, or the time.
std::optional<ServerMessage> list_failure(const Exchange& x, const char* failed_line) {
    if (list_complete(x))
        return std::nullopt;
    // An unfinished exchange ran out of time; a finished one is explained by its bound, which may
    // have no text, leaving the request's line alone.
    std::string reason =
        x.finished ? reply_end_text(x.bound) : "No reply within the overview's time";
    ServerMessage m{"SERVER ERROR", {failed_line}};
    if (!reason.empty())
        m.lines.push_back(reason);
    return m;
}

// The later checks replace what the answer itself gave, the invalid text first, because such a
// text was never asked.
ServerProbe version_of(const Exchange& x, const Answers& a, bool parsed) {
    ServerProbe probe = ProbeOfAnswer(version_answer(x, a.version));
    if (!parsed)
        probe.failure = "Invalid server string";
    else if (!x.finished)
        probe.failure = "No version reply within the overview's time";
    return probe;
}

// `x` points at the server's version exchange; the summary and the vendor list follow at x[1] and
// x[2].
ServerOverview overview_of(const std::string& text, const Exchange* x, const Answers& a,
                           bool parsed) {
    ServerOverview o{text, version_of(x[0], a, parsed), {}, {}};
    if (!o.probe.failure.empty())
        return o;
    for (const std::string& t : a.summary)
        for (std::string& line : SummaryTextLines(t.c_str()))
            o.summary.lines.push_back(std::move(line));
    o.summary.failure = list_failure(x[1], "Server summary list request failed");
    // Order matters here: a product line takes its vendor from the line added before it.
    for (const VendorMessage& m : a.vendors)
        AddVendorLine(o.vendors, vendor_message_text(m));
    o.vendors.failure = list_failure(x[2], "Server vendor list request failed");
    return o;
}

} // namespace

std::vector<ServerOverview> ReadServerOverviews(const std::vector<std::string>& texts,
                                                RequestClock::time_point until) {
    std::vector<std::optional<ServerEntry>> entries = FirstEntries(texts);
    // Sized once up front, because the exchanges are given its members to fill and it must not
    // grow after that.
    std::vector<Answers> answers(texts.size());
    std::vector<Exchange> xs;
    xs.reserve(texts.size() * kRequestsPerServer);
    const size_t lines = list_line_share(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // A text that did not parse still gets its three exchanges, with a null entry, so the
        // stride holds for the servers after it.
        const ServerEntry* e = entries[i] ? &*entries[i] : nullptr;
        xs.push_back(version_exchange(e, answers[i].version));
        xs.push_back(summary_exchange(e, answers[i].summary));
        xs.push_back(vendor_list_exchange(e, answers[i].vendors));
        // Counted from the end, these are the summary and the vendor list just added; the version
        // exchange keeps its own limit.
        xs[xs.size() - 2].max_records = lines;
        xs[xs.size() - 1].max_records = lines;
    }
    run_exchanges(xs, ExchangeWaits{}, until);
    std::vector<ServerOverview> out;
    out.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        out.push_back(
            overview_of(texts[i], &xs[i * kRequestsPerServer], answers[i], entries[i].has_value()));
    return out;
}
