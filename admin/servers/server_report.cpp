/*
 * Turns exchanges with a license server into the lines and message boxes to show. A server text is
 * checked and opened first; each reader then sends its request, collects records until the reply
 * ends or passes a cap, and asks for the recorded end of the reply to fill in its failure. Lines
 * read before a failure are kept. The remaining functions format these lines or parse them back
 * into job, vendor, product and server names, so the formats and the patterns have to change
 * together.
 */
#include "admin/servers/server_report.h"

#include "admin/texts/message_texts.h"
#include "client/exchange_bounds.h"
#include "client/job_end_key.h"
#include "client/pattern.h"
#include "client/reply_bounds.h"
#include "client/server_spec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kInfoBlock = 512;
constexpr size_t kSummaryBlock = 256;
constexpr size_t kVendorBlock = 512;
// The most lines taken from one text block, whichever request it answers.
constexpr int kMaxBlockLines = 20;
constexpr double kOpenWait = 5.0;

// Groups the pid and the host. The first digit may not be 0, so a line with pid 0 is no job line;
// the host ends at the first blank or tab.
const char* const kJobLinePattern = "^[ \t]*\\([1-9][0-9]*\\)@\\([^ \t]*\\).*";
// The vendor is the text up to the first blank, and a quote must follow the blanks: "acme  'Acme
// Tools'" gives "acme".
const char* const kVendorHeaderPattern = "^\\([^ ]*\\)  *'.*";
// Two blanks are required and more are allowed: "  widget 5" gives "widget", while " widget" does
// not match.
const char* const kProductLinePattern = "^   *\\([^ ]*\\).*";
// Accepts members 1 to 3 and needs at least one character of host name after the colon.
const char* const kMemberLinePattern = "^ *SERVER [123]: *\\([^ ][^ ]*\\)";
const char* const kProxyLinePattern = "^ *PROXY FOR: *\\(.*\\)";

ServerMessage server_error(std::vector<std::string> lines) {
    return {"SERVER ERROR", std::move(lines)};
}

// A name from a table, "???" for an index the record could not decode.
const char* name_at(const char* const* names, int count, int index) {
    // The range check keeps a bad weekday or month in a record from reading past the table.
    return index >= 0 && index < count ? names[index] : "???";
}

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

// The first group of the line's match of pattern; nothing when it does not match.
std::optional<std::string> first_group(const std::string& line, const char* pattern) {
    const char* whole = nullptr;
    const char* group = nullptr;
    if (pattern_match(line.c_str(), pattern, &whole, &group) == nullptr)
        return std::nullopt;
    return group;
}

// Ends a reply the reader would go on with: past `cap` records it held more than a reply may.
bool past_cap(Connection* conn, size_t count, size_t cap, ReplyBreach breach) {
    if (count <= cap)
        return false;
    conn_close(conn);
    note_reply_end({breach, 0, cap});
    return true;
}

// The seconds left until `until`, as open_server's waits: at most `wait`, never below 0.
double wait_until(std::optional<RequestClock::time_point> until, double wait) {
    if (!until)
        return wait;
    // With 2 seconds left and a wait of 5 the result is 2; once `until` has passed it is 0.
    double left = std::chrono::duration<double>(*until - RequestClock::now()).count();
    return std::clamp(left, 0.0, wait);
}

} // namespace

// An empty reason means there is nothing to report, and the caller's failure stays unset. Call it
// straight after the reply it is about, because it takes the end recorded last.
std::optional<ServerMessage> ReplyBoundMessage(const char* failedLine) {
    std::string reason = reply_end_text(take_reply_end());
    if (reason.empty())
        return std::nullopt;
    return server_error({failedLine, reason});
}

OpenedServer OpenServerText(const std::string& text,
                            std::optional<RequestClock::time_point> until) {
    // No connection and no message: the caller has to handle a result where both are missing.
    if (text.empty())
        return {};
    ServerList* list = parse_server_string(text.c_str());
    if (!list)
        return {nullptr, server_error({"Invalid server string", text})};
    fill_default_ports(list);
    // Several entries mean several separate servers, where one is wanted; the list is freed on
    // this path as well.
    if (server_list_count(list) > 1) {
        free_server_list(list);
        return {nullptr, server_error({"Too many servers specified",
                                       "Use (a b c) to specify a redundant server"})};
    }
    const double wait = wait_until(until, kOpenWait);
    // The list is freed only after this call, which reads its first entry.
    Connection* conn = open_server(&list->entries[0], -1, wait, wait, nullptr);
    free_server_list(list);
    if (!conn)
        return {nullptr, server_error({"Failed to open server", text})};
    // The waits above cover just the opening; this carries the same limit over to the later
    // exchanges.
    if (until)
        conn_limit_deadline(conn, *until);
    return {conn, std::nullopt};
}

// ParseJobLine has to read the pid and host back from this line. The pid is padded on the left
// with blanks, which its pattern skips, and a blank always follows the host.
std::string FormatJobLine(const JobRecord& job) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char line[160];
    // The pid is unsigned on the wire; printed signed, a large one would no longer read back.
    std::snprintf(line, sizeof line, "%8u@%-16s %-9s %-16s %s %s %2d %02d:%02d", job.pid, job.host,
                  job.user, job.program, name_at(days, 7, job.weekday),
                  name_at(months, 12, job.month), job.day, job.hour, job.minute);
    return line;
}

// "[acme]  widget" gives the key "acme" and shows "  widget". "[]Specify a Server" gives an empty
// key, which is not the same as no key. Without a closing bracket the whole item is shown and has
// no key.
ListItem SplitListItem(const std::string& item) {
    if (item.starts_with('[')) {
        size_t close = item.find(']');
        if (close != std::string::npos)
            return {item.substr(1, close - 1), item.substr(close + 1)};
    }
    return {std::nullopt, item};
}

ServerInfo ReadServerInfo(Connection* conn) {
    ServerInfo info;
    if (request_server_info(conn) != kRequestSent) {
        info.report.failure = server_error({"Server info request failed"});
        return info;
    }
    char block[kInfoBlock];
    while (read_info_line(conn, block, sizeof block) == kReadOne) {
        append(info.report.lines, SplitLines(block, "\n", kMaxBlockLines));
        if (past_cap(conn, info.report.lines.size(), kMaxReplyLines, ReplyBreach::Lines))
            break;
    }
    info.report.failure = ReplyBoundMessage("Server info request failed");
    info.answered = !info.report.lines.empty();
    if (!info.answered && !info.report.failure)
        info.report.lines = {"No server information available.", "Server version may be too old."};
    return info;
}

ServerReport ReadLicenseSummary(Connection* conn) {
    ServerReport report;
    if (request_license_summary(conn, 0) != kRequestSent) {
        report.failure = server_error({"Server summary list request failed"});
        return report;
    }
    char block[kSummaryBlock];
    while (read_summary_text(conn, block, sizeof block) == kReadOne) {
        append(report.lines, SummaryTextLines(block));
        if (past_cap(conn, report.lines.size(), kMaxReplyLines, ReplyBreach::Lines))
            break;
    }
    report.failure = ReplyBoundMessage("Server summary list request failed");
    return report;
}

// Shared by ReadLicenseSummary and the server overview, so both split a summary text the same way.
std::vector<std::string> SummaryTextLines(const char* text) {
    return SplitLines(text, nullptr, kMaxBlockLines);
}

// `waiting` picks both the request and the wording of the failure. Jobs read before a failure stay
// in the listing.
JobListing ReadJobList(Connection* conn, bool waiting) {
    JobListing listing;
    if ((waiting ? request_wait_list(conn) : request_run_list(conn)) != kRequestSent) {
        listing.failure = server_error(
            {waiting ? "Server wait list request failed" : "Server run list request failed"});
        return listing;
    }
    JobRecord job;
    while (read_job_record(conn, &job) == kReadOne) {
        listing.jobs.push_back(job);
        if (past_cap(conn, listing.jobs.size(), kMaxListJobs, ReplyBreach::Jobs))
            break;
    }
    listing.failure = ReplyBoundMessage(waiting ? "Server wait list request failed"
                                                : "Server run list request failed");
    return listing;
}

std::vector<std::string> JobBlockLines(bool waiting, const std::vector<JobRecord>& jobs) {
    std::vector<std::string> lines{waiting ? "WAITING" : "RUNNING"};
    for (const JobRecord& job : jobs)
        lines.push_back(FormatJobLine(job));
    if (jobs.empty())
        lines.push_back("   No entries.");
    return lines;
}

std::string VendorOfHeader(const std::string& line) {
    return first_group(line, kVendorHeaderPattern).value_or("");
}

VendorSummary ReadVendorSummary(Connection* conn) {
    VendorSummary summary;
    // This request reports success with its own code, kVendorListSent, and not with kRequestSent.
    if (request_vendor_list(conn) != kVendorListSent) {
        summary.failure = server_error({"Server vendor list request failed"});
        return summary;
    }
    char block[kVendorBlock];
    while (read_vendor_line(conn, block, sizeof block) == kReadOne) {
        AddVendorLine(summary, block);
        if (past_cap(conn, summary.lines.size(), kMaxReplyLines, ReplyBreach::Lines))
            break;
    }
    summary.failure = ReplyBoundMessage("Server vendor list request failed");
    return summary;
}

// A line without a leading blank is a header. Other lines copy the vendor of the line before,
// which hands a header's vendor down through all its products. A header that does not fit the
// pattern has an empty vendor, and so have the products under it.
void AddVendorLine(VendorSummary& summary, std::string text) {
    // Braced initialisers are evaluated left to right, so the text is tested for its leading blank
    // before it is moved away.
    VendorLine line{!text.starts_with(' '), {}, std::move(text)};
    if (line.header)
        line.vendor = VendorOfHeader(line.text);
    else if (!summary.lines.empty())
        line.vendor = summary.lines.back().vendor;
    summary.lines.push_back(std::move(line));
}

// A product "  widget 5" under the header of acme becomes "[acme]  widget 5", which SplitListItem
// takes apart again. Headers and lines without a vendor get no key.
std::vector<std::string> VendorSummaryItems(const VendorSummary& summary) {
    std::vector<std::string> items;
    for (const VendorLine& line : summary.lines)
        items.push_back(line.header || line.vendor.empty() ? line.text
                                                           : "[" + line.vendor + "]" + line.text);
    if (summary.lines.empty())
        items.push_back("NO VENDOR INFORMATION FOUND");
    return items;
}

std::string ProductOfLine(const std::string& shown) {
    return first_group(shown, kProductLinePattern).value_or("");
}

std::vector<std::string> ReadProductDetails(Connection* conn, const std::string& vendor,
                                            const std::string& product) {
    // Zeroed first, so the loop below ends at the first unused slot, or at once when the request
    // fills in nothing.
    char* items[kProductItemSlots] = {};
    request_product_info(conn, vendor.c_str(), product.c_str(), items);
    std::vector<std::string> details;
    // Copies each text, since the items are freed before the details are returned.
    for (int i = 0; i < kProductItemSlots && items[i]; ++i)
        details.emplace_back(items[i]);
    free_product_items(items);
    return details;
}

std::vector<std::string> ProductDetailBlock(const std::string& vendor, const std::string& product,
                                            const std::vector<std::string>& details) {
    std::vector<std::string> lines{"VENDOR:" + vendor + " PRODUCT:" + product, ""};
    append(lines, details);
    lines.emplace_back();
    return lines;
}

// The member pattern goes first; the proxy pattern is tried only when it does not match.
std::optional<std::string> ServerOfInfoLine(const std::string& shown) {
    if (std::optional<std::string> server = first_group(shown, kMemberLinePattern))
        return server;
    return first_group(shown, kProxyLinePattern);
}

// "    1234@alpha   bob" gives pid 1234 and host "alpha".
std::optional<JobRef> ParseJobLine(const std::string& line) {
    const char* whole = nullptr;
    const char* pid = nullptr;
    const char* host = nullptr;
    if (pattern_match(line.c_str(), kJobLinePattern, &whole, &pid, &host) == nullptr)
        return std::nullopt;
    // Digits beyond a process id's range name no job.
    unsigned long long value = std::strtoull(pid, nullptr, 10);
    if (value > UINT32_MAX)
        return std::nullopt;
    return JobRef{static_cast<uint32_t>(value), host};
}

ServerMessage NotALicenseMessage() {
    return {"USER ERROR", {"Not a license"}};
}

// The reasons for a missing reply or key are looked up here and not passed in, so call this right
// after the attempt, before another request records its own end.
std::optional<ServerMessage> KillErrorMessage(int result) {
    std::vector<std::string> lines;
    switch (result) {
    case kEndJobDone:
        return std::nullopt;
    case kEndJobNotFound:
        lines = {"Job not found:", "  Program probably finished already."};
        break;
    case kEndJobDenied:
        lines = {"Permission denied", "  You are not authorized to terminate this job."};
        break;
    case kEndJobSendFailed:
        lines = {"Error while sending request"};
        break;
    case kEndJobNoReply:
        lines = {"Error receiving reply"};
        // A reply that ended at one of its bounds says which.
        if (std::string reason = reply_end_text(take_reply_end()); !reason.empty())
            lines.push_back(reason);
        break;
    case kEndJobNoKey:
        // Said again from the settings: the result code cannot tell missing from malformed.
        lines = read_job_end_key_settings().problems;
        if (lines.empty())
            lines = {"No job-end key is configured",
                     "  Set VORA_JOB_END_KEY or VORA_JOB_END_KEY_FILE."};
        break;
    default:
        lines = {"Unknown error"};
        break;
    }
    return ServerMessage{"KILL ERROR", std::move(lines)};
}
