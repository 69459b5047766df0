// The commands that show what a server reports, one request (two for the jobs) each.
#include "cli/commands.h"
#include "client/reply_bounds.h"

namespace {

using Json = nlohmann::ordered_json;

void add_lines(CommandOutcome& out, const std::vector<std::string>& lines) {
    out.lines.insert(out.lines.end(), lines.begin(), lines.end());
}

void show_version(const std::string& server, CommandOutcome& out) {
    Connection* conn = open_target(server, out);
    if (!conn)
        return;
    char text[256];
    float version = query_server_version(conn, text, sizeof text);
    // A negative version is how the query reports failure; text is used only past this point.
    if (version < 0) {
        // Prefers the message about a reply bound when there is one and falls back to the general
        // text.
        std::optional<ServerMessage> bound = ReplyBoundMessage("Server version request failed");
        fail(out, bound ? *bound : ServerMessage{"SERVER ERROR", {"Server version request failed"}},
             kExitRequestFailed);
        return;
    }
    out.lines.push_back(text);
    out.data["version"] = json_version(version);
    out.data["version_text"] = text;
}

void show_info(const std::string& server, CommandOutcome& out) {
    Connection* conn = open_target(server, out);
    if (!conn)
        return;
    ServerInfo info = ReadServerInfo(conn);
    // The lines are added before the failure is looked at, so a report that holds both still shows
    // its lines, as text and in the JSON, beside the failure.
    add_lines(out, info.report.lines);
    out.data["available"] = info.answered;
    out.data["lines"] = info.report.lines;
    if (info.report.failure)
        fail(out, *info.report.failure, kExitRequestFailed);
}

void show_summary(const std::string& server, CommandOutcome& out) {
    Connection* conn = open_target(server, out);
    if (!conn)
        return;
    ServerReport report = ReadLicenseSummary(conn);
    add_lines(out, report.lines);
    out.data["lines"] = report.lines;
    // As with info, a failure leaves the lines already added in place.
    if (report.failure)
        fail(out, *report.failure, kExitRequestFailed);
}

Json job_json(const JobRecord& job) {
    return {{"pid", job.pid},         {"host", job.host},   {"user", job.user},
            {"program", job.program}, {"start", job.start}, {"line", FormatJobLine(job)}};
}

// One block of "Licenses In Use"; false when the listing ended with a failure.
bool show_jobs_block(const std::string& server, bool waiting, CommandOutcome& out) {
    Connection* conn = open_target(server, out);
    if (!conn)
        return false;
    JobListing listing = ReadJobList(conn, waiting);
    // A failed listing drops any jobs it did read: this block then adds neither lines nor a JSON
    // key.
    if (listing.failure) {
        fail(out, *listing.failure, kExitRequestFailed);
        return false;
    }
    add_lines(out, JobBlockLines(waiting, listing.jobs));
    Json jobs = Json::array();
    for (const JobRecord& job : listing.jobs)
        jobs.push_back(job_json(job));
    // The key is set even for an empty listing, as an empty array, so a missing key means the
    // block was not completed.
    out.data[waiting ? "waiting" : "running"] = std::move(jobs);
    return true;
}

// Each block opens its own target, running jobs first. If that one fails, the waiting jobs are not
// asked for; if only the second fails, the running ones stay in the outcome beside the failure.
void show_jobs(const std::string& server, CommandOutcome& out) {
    if (show_jobs_block(server, false, out))
        show_jobs_block(server, true, out);
}

void show_vendors(const std::string& server, CommandOutcome& out) {
    Connection* conn = open_target(server, out);
    if (!conn)
        return;
    VendorSummary summary = ReadVendorSummary(conn);
    // Unlike info and summary, a failure here discards any vendor lines that were read.
    if (summary.failure) {
        fail(out, *summary.failure, kExitRequestFailed);
        return;
    }
    // The pages keep the vendor as a hidden key; here it is a field of its own.
    for (const std::string& item : VendorSummaryItems(summary))
        out.lines.push_back(SplitListItem(item).shown);
    Json lines = Json::array();
    for (const VendorLine& line : summary.lines)
        lines.push_back({{"kind", line.header ? "vendor" : "product"},
                         {"vendor", line.vendor},
                         {"text", line.text}});
    out.data["lines"] = std::move(lines);
}

void show_product(const std::string& server, const std::string& vendor, const std::string& product,
                  CommandOutcome& out) {
    // Set before the connection is opened, so the JSON names what was asked for even when the
    // server cannot be reached.
    out.data["vendor"] = vendor;
    out.data["product"] = product;
    Connection* conn = open_target(server, out);
    if (!conn)
        return;
    std::vector<std::string> details = ReadProductDetails(conn, vendor, product);
    out.data["details"] = details;
    // An empty list is the only sign of failure looked at here, and details is by then already in
    // the JSON as an empty array.
    if (details.empty()) {
        ServerMessage m{
            "SERVER ERROR",
            {"No product information found", "VENDOR:" + vendor + " PRODUCT:" + product}};
        // A reply that ended at one of its bounds says which.
        if (std::string reason = reply_end_text(take_reply_end()); !reason.empty())
            m.lines.push_back(reason);
        fail(out, m, kExitRequestFailed);
        return;
    }
    add_lines(out, ProductDetailBlock(vendor, product, details));
}

} // namespace

// parse_cli has checked the command and its argument count, so product can index args[0] and
// args[1]. A command with no branch here leaves the outcome untouched.
void run_report(const CliOptions& options, const std::string& server, CommandOutcome& out) {
    const std::string& c = options.command;
    if (c == "version")
        show_version(server, out);
    else if (c == "info")
        show_info(server, out);
    else if (c == "summary")
        show_summary(server, out);
    else if (c == "jobs")
        show_jobs(server, out);
    else if (c == "vendors")
        show_vendors(server, out);
    else if (c == "product")
        show_product(server, options.args[0], options.args[1], out);
}
