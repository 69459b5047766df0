// The overview of many servers in one run: those the program offers and those named, each up
// with what the overview shows or down with why.
#include "cli/commands.h"

#include "admin/servers/server_overview.h"
#include "client/exchange_bounds.h"

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// added tells a server named on the command line from one the program offers; the flag ends up in
// the JSON entry.
struct Asked {
    std::string text;
    bool added = false;
};

// What `servers` lists, then the named servers it does not, each once.
std::vector<Asked> asked_servers(const char* program, const std::vector<std::string>& named) {
    std::vector<Asked> asked;
    // Searches all that has been collected so far, so a name given twice is dropped as well: with
    // a and b offered, naming b, c and c yields a, b, c, and only c is added.
    auto known = [&asked](const std::string& t) {
        return std::any_of(asked.begin(), asked.end(),
                           [&t](const Asked& a) { return a.text == t; });
    };
    for (const ServerChoiceItem& item : ServerChoiceItems(program))
        if (!item.value.empty())
            asked.push_back({item.value, false});
    for (const std::string& t : named)
        if (!known(t))
            asked.push_back({t, true});
    return asked;
}

Json message_json(const ServerMessage& m) {
    return {{"title", m.title}, {"lines", m.lines}};
}

Json vendor_lines_json(const VendorSummary& vendors) {
    Json lines = Json::array();
    for (const VendorLine& line : vendors.lines)
        lines.push_back({{"kind", line.header ? "vendor" : "product"},
                         {"vendor", line.vendor},
                         {"text", line.text}});
    return lines;
}

// A server that is down gets only its failure beside the common fields. One that is up can still
// carry an error inside summary or vendors, next to the lines.
Json server_json(const ServerOverview& o, bool added) {
    Json s = {{"server", o.server}, {"added", added}, {"up", o.probe.failure.empty()}};
    if (!o.probe.failure.empty()) {
        s["failure"] = o.probe.failure;
        return s;
    }
    s["version"] = json_version(o.probe.version);
    s["version_text"] = o.probe.version_text;
    s["summary"] = {{"lines", o.summary.lines}};
    if (o.summary.failure)
        s["summary"]["error"] = message_json(*o.summary.failure);
    s["vendors"] = {{"lines", vendor_lines_json(o.vendors)}};
    if (o.vendors.failure)
        s["vendors"]["error"] = message_json(*o.vendors.failure);
    return s;
}

} // namespace

void run_overview(const CliOptions& options, const char* program, CommandOutcome& out) {
    std::vector<Asked> asked = asked_servers(program, options.args);
    std::vector<std::string> texts;
    for (const Asked& a : asked)
        texts.push_back(a.text);
    // One deadline is fixed before the reads and passed for all the servers together, so a longer
    // list gets no later one.
    auto until = RequestClock::now() + std::chrono::milliseconds(kOverviewBudgetMs);
    std::vector<ServerOverview> overviews = ReadServerOverviews(texts, until);
    size_t width = 0;
    for (const std::string& t : texts)
        width = std::max(width, t.size());
    Json servers = Json::array();
    for (size_t i = 0; i < overviews.size(); ++i) {
        const ServerOverview& o = overviews[i];
        const bool up = o.probe.failure.empty();
        // Pads to the longest text plus two spaces: with a width of 9, a 5-byte server text is
        // followed by 6. The subtraction is unsigned, so o.server must be no longer than the texts
        // measured above.
        out.lines.push_back(o.server + std::string(width - o.server.size() + 2, ' ') +
                            (up ? "up    " + o.probe.version_text : "down  " + o.probe.failure));
        // Pairs by index, so the overviews must come back in the order of the texts.
        servers.push_back(server_json(o, asked[i].added));
    }
    out.data["servers"] = std::move(servers);
}
