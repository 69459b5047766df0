/*
 * Builds the replies of a license server as plain bytes and drives the client's own calls over a
 * connection, turning what those calls give into lists of strings. The message builders make bare
 * payloads; frame_all puts the length before each and records where it starts, and
 * whole_messages_before maps a byte position back to a count of messages. That count is the index
 * into a kind's `after` list, so builders, readers and expected texts must be changed together.
 * client_reply_kinds joins them into one table, with a judge for the replies that consist of one
 * message.
 */
#include "reply_streams.h"

#include "client/md5.h"
#include "client/protocol.h"
#include "client/requests.h"
#include "client/wire.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kKeyHex = "8899aabbccddeeff0011223344556677";

// Also gives the item lengths in add_item, which have the same two-byte little-endian form.
Bytes code(uint16_t c) {
    Bytes b(2);
    put_u16le(c, b.data());
    return b;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void add_item(Bytes& b, const std::string& s) {
    // The length counts the closing zero byte: "cad" goes out as 4, 0, 'c', 'a', 'd', 0. Even an
    // empty text has length 1.
    Bytes len = code(static_cast<uint16_t>(s.size() + 1));
    b.insert(b.end(), len.begin(), len.end());
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

Bytes item_message(uint16_t c, const std::vector<std::string>& items) {
    Bytes b = code(c);
    for (const std::string& s : items)
        add_item(b, s);
    // A zero length where the next item's would be ends the list.
    b.push_back(0);
    b.push_back(0);
    return b;
}

// A long text fills the whole field, without its zero byte.
void put_field(Bytes& rec, size_t at, size_t width, const std::string& s) {
    std::memcpy(rec.data() + at, s.data(), std::min(s.size(), width));
}

Bytes job(const char* user, uint32_t pid, const char* host, const char* program,
          const char* start) {
    using namespace job_wire;
    // The zero fill ends the texts shorter than their fields, and the expected 0 for extra3 comes
    // from it, as nothing below sets that field.
    Bytes r(kSize, 0);
    put_u16le(kReplyRunJob, r.data());
    put_field(r, kUser, kUserWidth, user);
    put_u32le(pid, r.data() + kPid);
    put_field(r, kHost, kHostWidth, host);
    put_field(r, kProgram, kProgramWidth, program);
    put_field(r, kStart, kStartWidth, start);
    put_u16le(3, r.data() + kExtra1);
    // Differs from record to record, so a value read into the wrong record shows: 4312 * 7 =
    // 30184.
    put_u32le(pid * 7, r.data() + kExtra2);
    return r;
}

std::string describe(const JobRecord& j) {
    char line[200];
    // The five numbers after the brackets show how the client parsed the start text: "Mon Jan  5
    // 09:07" is expected as 1 0 5 9 7, with months counted from 0.
    std::snprintf(line, sizeof line, "%u %s %u %s %s [%s] %d %d %d %d %d %u %u %u", j.code, j.user,
                  j.pid, j.host, j.program, j.start, j.weekday, j.month, j.day, j.hour, j.minute,
                  j.extra1, j.extra2, j.extra3);
    return line;
}

// Reads with `next` until it reports the end; a reader that never does is cut off and closed.
template <typename Next> Results read_all(Connection* conn, Next next) {
    Results out;
    std::string one;
    // Any result other than kReadOne ends the loop, so a clean end and a failure look alike here;
    // only the texts gathered before it are returned, and what `next` left in `one` is dropped.
    while (next(one) == kReadOne) {
        out.push_back(one);
        if (out.size() >= kMaxResults) {
            // This line comes on top of the kMaxResults entries, so a runaway reader gives 1001
            // results.
            out.push_back("the reader never ended");
            conn_close(conn);
            break;
        }
    }
    return out;
}

Results read_jobs(Connection* c) {
    if (request_run_list(c) != kRequestSent)
        return {"request failed"};
    return read_all(c, [&](std::string& one) {
        JobRecord r;
        ReadResult k = read_job_record(c, &r);
        one = describe(r);
        return k;
    });
}

template <typename Reader> Results read_texts(Connection* c, size_t size, Reader reader) {
    return read_all(c, [&](std::string& one) {
        // A fresh buffer full of 'X' for each call: a reader that writes no zero byte leaves none
        // to be found, and one from an earlier text cannot hide that.
        std::vector<char> t(size, 'X');
        ReadResult k = reader(c, t.data(), t.size());
        // The buffer is read only when the reader gave a text.
        if (k == kReadOne)
            one = std::memchr(t.data(), 0, t.size()) ? t.data() : "unterminated text";
        return k;
    });
}

Results read_info(Connection* c) {
    if (request_server_info(c) != kRequestSent)
        return {"request failed"};
    return read_texts(c, 512, read_info_line);
}

Results read_summary(Connection* c) {
    if (request_license_summary(c, 0) != kRequestSent)
        return {"request failed"};
    return read_texts(c, 256, read_summary_text);
}

Results read_vendors(Connection* c) {
    if (request_vendor_list(c) != kVendorListSent)
        return {"request failed"};
    return read_texts(c, 512, read_vendor_line);
}

Results read_product(Connection* c) {
    char* items[kProductItemSlots];
    int r = request_product_info(c, "tessaly", "cad", items);
    Results out{"status " + std::to_string(r)};
    // A failed call must leave the first slot null. The array is not initialised here, so this
    // test counts on request_product_info setting that slot on failure too.
    if (r < 0 && items[0])
        out.push_back("items stored on failure");
    for (int i = 0; r >= 0 && i < kProductItemSlots && items[i]; ++i)
        out.emplace_back(items[i]);
    // The strings in `out` are copies, so the items can be released here; after a failure nothing
    // is released.
    if (r >= 0)
        free_product_items(items);
    return out;
}

Results read_end_job(Connection* c) {
    return {"result " + std::to_string(end_job(c, nullptr, 4312, "ws-alice"))};
}

Results read_version(Connection* c) {
    char t[64];
    // As in read_texts, the 'X' fill shows up a text without its zero byte. Both returns below
    // give two results, which judge_version depends on.
    std::memset(t, 'X', sizeof t);
    float v = query_server_version(c, t, sizeof t);
    char line[32];
    std::snprintf(line, sizeof line, "result %.2f", v);
    if (std::memchr(t, 0, sizeof t) == nullptr)
        return {line, "unterminated text"};
    return {line, std::string("text ") + t};
}

bool starts_with(const Results& r, const std::string& s) {
    return !r.empty() && r[0].starts_with(s);
}

// The product reply is signed: no corruption may give details.
std::string judge_product(size_t, const Results& got) {
    // Asking for a single result also rules out the line read_product adds when a failed call
    // stored items.
    return got.size() == 1 && starts_with(got, "status -") ? "" : "a corrupted reply was taken";
}

// Payload bytes 0 and 1 of the end-job reply are not read; every other change is no success.
std::string judge_end_job(size_t pos, const Results& got) {
    // Positions count from the start of the framed stream: 0 to 3 are the length, 4 and 5 the
    // code, and 6 the result byte.
    bool unread = pos == 4 || pos == 5;
    if (got.size() != 1)
        return "one result expected";
    if (unread)
        return got[0] == "result 0" ? "" : "a change in unread bytes mattered";
    // -4 is also the expected result when the connection ends before the reply; -3 is not accepted
    // here.
    for (const char* r : {"result -1", "result -2", "result -4", "result -5"})
        if (got[0] == r)
            return "";
    return "unexpected result " + got[0];
}

std::string judge_version(size_t pos, const Results& got) {
    if (got.size() != 2)
        return "two results expected";
    if (pos == 4 || pos == 5)
        return got[0] == "result -4.00" ? "" : "a corrupted code was taken";
    // A changed length may make the call fail with -3.00 or cut the text short: "text 1.2" passes,
    // since the full text begins with it.
    if (pos < 4 && got[0] != "result -3.00" &&
        !std::string("text 1.22 stand-in").starts_with(got[1]))
        return "a corrupted length gave more than the text";
    return got[1].size() <= 5 + 14 ? "" : "text longer than the reply";
}

} // namespace

// Each message gets its length as four little-endian bytes, not counting the prefix. Payloads of 7
// and 2 bytes give starts 0, 11 and 17; the extra last entry lets whole_messages_before treat the
// last message like the others.
Stream frame_all(const std::vector<Bytes>& messages) {
    Stream s;
    for (const Bytes& m : messages) {
        s.starts.push_back(s.bytes.size());
        unsigned char prefix[4];
        put_u32le(static_cast<uint32_t>(m.size()), prefix);
        s.bytes.insert(s.bytes.end(), prefix, prefix + 4);
        s.bytes.insert(s.bytes.end(), m.begin(), m.end());
    }
    s.starts.push_back(s.bytes.size());
    return s;
}

// A message counts once its end, which is the next start, is at or before `pos`. With starts 0, 11
// and 17, `pos` 10 gives 0, 11 gives 1 and 17 gives 2.
size_t whole_messages_before(const Stream& stream, size_t pos) {
    size_t n = 0;
    while (n + 1 < stream.starts.size() && stream.starts[n + 1] <= pos)
        ++n;
    return n;
}

// The third record's user, host and program are one character too long for their fields and are
// expected back cut, "carolinex" as "caroline".
std::vector<Bytes> job_messages() {
    return {job("alice", 4312, "ws-alice", "tessaly_cad", "Mon Jan  5 09:07"),
            job("bob", 10077, "ws-bob.example", "render", "Tue Feb 17 14:30"),
            job("carolinex", 65001, "build-farm-node-7", "tessaly_viewer_xy", "Sat Dec 31 23:59"),
            code(kReplyListEnd)};
}

std::vector<Bytes> info_messages() {
    // A line may span messages, and one message may hold several lines.
    return {text("VORA license server on ws-01\n"), text("Started Mon Jan  5 09:00"),
            text(" (pid 812)\n"), text("Vendors: 2\nUsers: 12\n")};
}

// Each message is expected back as one result with its newlines kept, also the one with two lines.
std::vector<Bytes> summary_messages() {
    return {text("cad          10 licenses   4 in use\n"),
            text("render        2 licenses   0 in use\nviewer       25 licenses  11 in use\n"),
            text("total        37 licenses  15 in use\n")};
}

// The second vendor names its file last and the last product has no description, so the items must
// be told apart by key and not by place; the missing description is expected as "(null)".
std::vector<Bytes> vendor_messages() {
    return {item_message(kReplyVendorLine, {"FILE=t.lic", "VENDOR=tessaly", "CUSTOMER=Northwind"}),
            item_message(kReplyProductLine,
                         {"PRODUCT=cad", "DESCRIPTION=CAD modeller", "EXPIRE=31-dec-2026"}),
            item_message(kReplyProductLine,
                         {"PRODUCT=render", "DESCRIPTION=Renderer", "EXPIRE=permanent"}),
            item_message(kReplyVendorLine, {"VENDOR=orbis", "CUSTOMER=Northwind", "FILE=o.lic"}),
            item_message(kReplyProductLine, {"PRODUCT=viewer", "EXPIRE=1-jan-2027"}),
            code(kReplyListEnd)};
}

// The digest covers bytes 2 to 5 of the request and then the message so far, so the status has to
// be in place before md5_of runs, and the digest is appended after it.
std::vector<Bytes> product_messages(const Bytes& request) {
    Bytes m = item_message(kReplyProductInfo, {"Licenses: 10", "Version: 2025.1", "In use: 4"});
    m.insert(m.begin() + 2, {0, 0}); // status 0 before the items
    Md5Digest d{};
    // A request too short to hold those four bytes is not read past its end; the digest then stays
    // as initialised.
    if (request.size() >= 6)
        md5_of({std::span<const unsigned char>(request.data() + 2, 4),
                std::span<const unsigned char>(m)},
               d);
    m.insert(m.end(), d.begin(), d.end());
    return {m};
}

std::vector<Bytes> end_job_messages() {
    Bytes m = code(kReqEndJob);
    m.push_back(0);
    return {m};
}

std::vector<Bytes> version_messages() {
    Bytes m = code(kReplyVersion);
    // judge_version holds this text and its length as well, so a change here needs one there.
    Bytes t = text("1.22 stand-in");
    m.insert(m.end(), t.begin(), t.end());
    m.push_back(0);
    return {m};
}

// No count may exceed the size of `full`, as the end iterator is computed without a check.
std::vector<Results> prefixes(const Results& full, const std::vector<size_t>& counts) {
    std::vector<Results> out;
    for (size_t n : counts)
        out.emplace_back(full.begin(), full.begin() + static_cast<long>(n));
    return out;
}

std::vector<ReplyKind> client_reply_kinds() {
    // end_job signs with the deployment's key; the peer does not check it.
    unsetenv("VORA_JOB_END_KEY_FILE");
    // Set for the whole process and left in place after the return.
    setenv("VORA_JOB_END_KEY", kKeyHex, 1);
    // Adapts the builders that need no request; product_messages is used as it is, because its
    // digest depends on the request.
    auto fixed = [](std::vector<Bytes> (*make)()) {
        return [make](const Bytes&) { return make(); };
    };
    // Each `after` list has one entry more than the reply has messages. The job reply has four
    // messages, so its counts are 0, 1, 2, 3, 3: the end code completes the reply without adding a
    // result. The information reply's 0, 1, 1, 2, 3 repeats 1 because its second message holds
    // only the start of a line.
    return {
        {"job records", fixed(job_messages), read_jobs,
         prefixes({"205 alice 4312 ws-alice tessaly_cad [Mon Jan  5 09:07] 1 0 5 9 7 3 30184 0",
                   "205 bob 10077 ws-bob.example render [Tue Feb 17 14:30] 2 1 17 14 30 3 70539 0",
                   "205 caroline 65001 build-farm-node- tessaly_viewer_x [Sat Dec 31 23:59] 6 11 "
                   "31 23 59 3 "
                   "455007 0"},
                  {0, 1, 2, 3, 3}),
         nullptr},
        {"information lines", fixed(info_messages), read_info,
         // The second line comes in two messages.
         prefixes({"VORA license server on ws-01", "Started Mon Jan  5 09:00 (pid 812)",
                   "Vendors: 2\nUsers: 12"},
                  {0, 1, 1, 2, 3}),
         nullptr},
        {"summary text", fixed(summary_messages), read_summary,
         prefixes({"cad          10 licenses   4 in use\n",
                   "render        2 licenses   0 in use\nviewer       25 licenses  11 in use\n",
                   "total        37 licenses  15 in use\n"},
                  {0, 1, 2, 3}),
         nullptr},
        {"vendor lines", fixed(vendor_messages), read_vendors,
         prefixes({"tessaly 'Northwind' (t.lic)",
                   "   cad                              31-dec-2026   CAD modeller",
                   "   render                           permanent   Renderer",
                   "orbis 'Northwind' (o.lic)",
                   "   viewer                           1-jan-2027   (null)"},
                  {0, 1, 2, 3, 4, 5, 5}),
         nullptr},
        {"product details",
         product_messages,
         read_product,
         {{"status -1"}, {"status 0", "Licenses: 10", "Version: 2025.1", "In use: 4"}},
         judge_product},
        {"end-job reply",
         fixed(end_job_messages),
         read_end_job,
         {{"result -4"}, {"result 0"}},
         judge_end_job},
        {"version reply",
         fixed(version_messages),
         read_version,
         {{"result -3.00", "text "}, {"result 1.22", "text 1.22 stand-in"}},
         judge_version},
    };
}
