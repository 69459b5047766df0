// What the license server pages show: the lines each request puts into a list and the message
// box that ends it when it fails. No widgets here, so the command-line front end prints exactly
// the lines the pages show.
#pragma once

#include "client/requests.h"

#include <chrono>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A message box: an upper-case title and its lines.
struct ServerMessage {
    std::string title;
    std::vector<std::string> lines;
};

// The list items one request gives (keys in square brackets included) and, when the action
// ended with a message box, that box. Items read before a failure stay.
struct ServerReport {
    std::vector<std::string> lines;
    std::optional<ServerMessage> failure;
};

// An open connection to the server a text names, or the message box saying why there is none.
// An empty text gives neither.
struct OpenedServer {
    Connection* conn = nullptr;
    std::optional<ServerMessage> failure;
};

using RequestClock = std::chrono::steady_clock;

// The checks of a typed or chosen server text, then the connection to its one entry. With
// `until`, connecting and the exchanges on the connection end by then at the latest.
OpenedServer OpenServerText(const std::string& text,
                            std::optional<RequestClock::time_point> until = std::nullopt);

// When the reply of the request just made ended at a bound (or never began), the box saying
// so: `failedLine` (e.g. "Server run list request failed") and the reason.
std::optional<ServerMessage> ReplyBoundMessage(const char* failedLine);

// "%8d@%-16s %-9s %-16s %s %s %2d %02d:%02d": pid, host, user, program and start.
std::string FormatJobLine(const JobRecord& job);

// Items that start with "[key]" show the rest and carry the key; others carry none.
struct ListItem {
    std::optional<std::string> key;
    std::string shown;
};
ListItem SplitListItem(const std::string& item);

// ShowServerInfo's lines; `answered` is false when the server sent no line at all, and the
// lines then say so, unless the failure says why (a server that never answered, a bound).
struct ServerInfo {
    ServerReport report;
    bool answered = false;
};
ServerInfo ReadServerInfo(Connection* conn);

// ShowLicenseSummary's lines.
ServerReport ReadLicenseSummary(Connection* conn);

// The lines of one text message of the license summary.
std::vector<std::string> SummaryTextLines(const char* text);

// The running (or waiting) jobs of one list request.
struct JobListing {
    std::vector<JobRecord> jobs;
    std::optional<ServerMessage> failure;
};
JobListing ReadJobList(Connection* conn, bool waiting);

// "RUNNING" or "WAITING", then a job line each, or "   No entries.".
std::vector<std::string> JobBlockLines(bool waiting, const std::vector<JobRecord>& jobs);

// One line of the vendor summary: a vendor header, or a product line with the vendor of the
// header above it (empty before any header).
struct VendorLine {
    bool header = false;
    std::string vendor;
    std::string text;
};
struct VendorSummary {
    std::vector<VendorLine> lines;
    std::optional<ServerMessage> failure;
};
VendorSummary ReadVendorSummary(Connection* conn);

// Appends the next line the server sent, a header or a product of the header above it.
void AddVendorLine(VendorSummary& summary, std::string text);

// The vendor of a header line: its first word when blanks and a quote follow, else empty.
std::string VendorOfHeader(const std::string& line);

// The summary as list items: product lines keyed by their vendor, or
// "NO VENDOR INFORMATION FOUND" when the server sent no line.
std::vector<std::string> VendorSummaryItems(const VendorSummary& summary);

// The product name of a product line (at least two leading blanks); empty when it is none.
std::string ProductOfLine(const std::string& shown);

// The detail lines of one product; none when the server has none.
std::vector<std::string> ReadProductDetails(Connection* conn, const std::string& vendor,
                                            const std::string& product);

// "VENDOR:%s PRODUCT:%s", an empty line, the details and an empty line.
std::vector<std::string> ProductDetailBlock(const std::string& vendor, const std::string& product,
                                            const std::vector<std::string>& details);

// The item under the product details that leads back to the summary.
inline constexpr const char* kVendorBackItem = "[BACK]<-- BACK";

// The server a line of the server information names: the host of a "SERVER 1:" to
// "SERVER 3:" line (a member of a redundant server), else what follows "PROXY FOR:"; nothing
// when the line is neither.
std::optional<std::string> ServerOfInfoLine(const std::string& shown);

// The process id and host at the start of a job line.
struct JobRef {
    uint32_t pid = 0;
    std::string host;
};
std::optional<JobRef> ParseJobLine(const std::string& line);

// "USER ERROR", "Not a license".
ServerMessage NotALicenseMessage();

// The box for an end_job result; none for success.
std::optional<ServerMessage> KillErrorMessage(int result);
