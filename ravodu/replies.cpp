#include "ravodu/replies.h"

#include "client/md5.h"
#include "client/protocol.h"
#include "client/wire.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr size_t kTextChunk = 256; // the client's summary buffer
constexpr size_t kInfoChunk = 400; // well inside the client's 512-byte line area
constexpr size_t kVendorMessageMax = 512;

void put_code(Bytes& b, uint16_t code) {
    unsigned char c[2];
    put_u16le(code, c);
    b.insert(b.end(), c, c + 2);
}

// Appends an item unless the message would grow beyond `limit`.
bool put_item(Bytes& b, const std::string& text, size_t limit) {
    size_t n = text.size() + 1;
    if (b.size() + 2 + n + 2 > limit)
        return false;
    unsigned char len[2];
    put_u16le(static_cast<uint16_t>(n), len);
    b.insert(b.end(), len, len + 2);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return true;
}

void end_items(Bytes& b) {
    b.push_back(0);
    b.push_back(0);
}

void append(Bytes& out, const Bytes& payload) {
    append_message(out, payload.data(), payload.size());
}

Bytes code_only(uint16_t code) {
    Bytes b;
    put_code(b, code);
    return b;
}

// Records written per piece of a streamed job list: a few kilobytes per peer at a time.
constexpr size_t kJobsPerPiece = 64;

void append_job(Bytes& out, const Job& j, uint16_t code) {
    using namespace job_wire;
    unsigned char rec[kSize] = {};
    put_u16le(code, rec);
    put_fixed_text(rec + kUser, kUserWidth, j.user);
    put_u32le(j.pid, rec + kPid);
    put_fixed_text(rec + kHost, kHostWidth, j.host);
    put_fixed_text(rec + kProgram, kProgramWidth, j.program);
    put_fixed_text(rec + kStart, kStartWidth, j.start);
    append_message(out, rec, sizeof rec);
}

// The records are written as the peer reads them, from the list as it was when asked.
Answer job_list(ServerData& d, bool waiting) {
    auto jobs = shared_jobs(d, waiting);
    const uint16_t code = waiting ? kReplyWaitJob : kReplyRunJob;
    Answer a;
    a.log = std::string(waiting ? "waiting jobs" : "running jobs") + ": " +
            std::to_string(jobs->size()) + " jobs";
    a.more = [jobs, code, next = size_t{0}](Bytes& out) mutable {
        if (next > jobs->size())
            return;
        size_t end = std::min(jobs->size(), next + kJobsPerPiece);
        for (; next < end; ++next)
            append_job(out, (*jobs)[next], code);
        if (next == jobs->size()) {
            append(out, code_only(kReplyListEnd));
            ++next;
        }
    };
    return a;
}

// Text in pieces that each fit the client's buffer.
void append_text(Bytes& out, const std::string& text, size_t chunk) {
    for (size_t pos = 0; pos < text.size(); pos += chunk) {
        std::string piece = text.substr(pos, chunk);
        append_message(out, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    }
}

Answer server_info(const ServerData& d) {
    Answer a;
    for (const std::string& line : d.info)
        append_text(a.bytes, line.substr(0, kInfoChunk) + "\n", kInfoChunk + 1);
    a.log = "server information: " + std::to_string(d.info.size()) + " lines";
    return a;
}

Answer summary(const ServerData& d) {
    Answer a;
    // Each block keeps its line feed: the summary page takes only complete lines.
    for (const std::string& line : d.summary)
        append_text(a.bytes, line.substr(0, kTextChunk - 1) + "\n", kTextChunk);
    a.log = "license summary: " + std::to_string(d.summary.size()) + " lines";
    return a;
}

Answer vendor_list(const ServerData& d) {
    Answer a;
    for (const Vendor& v : d.vendors) {
        Bytes m = code_only(kReplyVendorLine);
        put_item(m, "FILE=" + v.file, kVendorMessageMax);
        put_item(m, "VENDOR=" + v.name, kVendorMessageMax);
        put_item(m, "CUSTOMER=" + v.customer, kVendorMessageMax);
        end_items(m);
        append(a.bytes, m);
        for (const Product& p : d.products) {
            if (p.vendor != v.name)
                continue;
            Bytes pm = code_only(kReplyProductLine);
            put_item(pm, "PRODUCT=" + p.name, kVendorMessageMax);
            put_item(pm, "DESCRIPTION=" + p.description, kVendorMessageMax);
            put_item(pm, "EXPIRE=" + p.expiry, kVendorMessageMax);
            end_items(pm);
            append(a.bytes, pm);
        }
    }
    append(a.bytes, code_only(kReplyListEnd));
    a.log = "vendor list: " + std::to_string(d.vendors.size()) + " vendors";
    return a;
}

// A name field of the product request: u16 length (with the zero), then the zero-ended name.
bool take_name(const unsigned char* p, size_t end, size_t& pos, std::string& name) {
    if (pos + 2 > end)
        return false;
    size_t n = get_u16le(p + pos);
    pos += 2;
    if (n == 0 || n > end - pos || p[pos + n - 1] != 0)
        return false;
    name = fixed_text(p + pos, n);
    pos += n;
    return true;
}

Answer product_info(ServerData& d, const unsigned char* p, size_t len) {
    std::string vendor, name;
    size_t pos = 6;
    uint16_t status = kProductBadRequest;
    Md5Digest check;
    if (len >= 6 + kDigestSize && take_name(p, len - kDigestSize, pos, vendor) &&
        take_name(p, len - kDigestSize, pos, name) && pos == len - kDigestSize &&
        md5_of({std::span<const unsigned char>(p, pos)}, check) && md5_equal(check.data(), p + pos))
        status = kProductUnknown;
    Product* product = status == kProductUnknown ? find_product(d, vendor, name) : nullptr;
    if (product)
        status = kProductFound;
    Bytes m = code_only(kReplyProductInfo);
    put_code(m, status);
    if (product)
        for (const std::string& line : product->details)
            if (!put_item(m, line, kProductReplyMax - kDigestSize))
                break;
    end_items(m);
    Md5Digest digest;
    md5_of({std::span<const unsigned char>(p + 2, 4), std::span<const unsigned char>(m)}, digest);
    m.insert(m.end(), digest.begin(), digest.end());
    Answer a;
    append(a.bytes, m);
    a.log = "product details " + vendor + "/" + name + ": status " + std::to_string(status);
    return a;
}

// A user as the end-job request carries it: the first 8 characters, in lower case.
std::string request_user_form(const std::string& name) {
    std::string s = name.substr(0, end_job_wire::kUserWidth - 1);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool may_end(const ServerData& d, const std::string& user, const Job& job) {
    const std::string who = request_user_form(user);
    auto same = [&](const std::string& name) { return request_user_form(name) == who; };
    return same(job.user) || std::any_of(d.admins.begin(), d.admins.end(), same);
}

struct JobPlace {
    bool waiting;
    size_t index;
};

// Looks in both lists: a waiting job may be withdrawn as well as a running one ended.
std::optional<JobPlace> find_job(const ServerData& d, uint32_t pid, const std::string& host) {
    for (bool waiting : {false, true}) {
        const auto& l = waiting ? d.waiting : d.running;
        auto it = std::find_if(l.begin(), l.end(), [&](const Job& j) {
            return j.pid == pid && j.host.substr(0, 16) == host;
        });
        if (it != l.end())
            return JobPlace{waiting, static_cast<size_t>(it - l.begin())};
    }
    return std::nullopt;
}

unsigned char end_job_verdict(ServerData& d, const std::optional<JobEndKey>& key,
                              const unsigned char* p, std::string& log) {
    using namespace end_job_wire;
    std::string user(fixed_text(p + kUser, kUserWidth));
    std::string host(fixed_text(p + kHost, kHostWidth));
    uint32_t pid = get_u32le(p + kPid);
    log = "end job " + std::to_string(pid) + "@" + host + " by " + user + " from " +
          std::string(fixed_text(p + kMachine, kMachineWidth)) + ": ";
    Md5Digest expected;
    if (!key || !job_end_digest(*key, std::span<const unsigned char>(p, kDigest), expected) ||
        !md5_equal(expected.data(), p + kDigest)) {
        log += key ? "refused, wrong digest" : "refused, no job-end key configured";
        return 'B';
    }
    auto place = find_job(d, pid, host);
    if (!place) {
        log += "no such job";
        return '=';
    }
    const Job& job = (place->waiting ? d.waiting : d.running)[place->index];
    if (!may_end(d, user, job)) {
        log += "refused, not the job's user nor an administrator";
        return 'B';
    }
    erase_job(d, place->waiting, place->index);
    log += "ended";
    return 0;
}

Answer end_job(ServerData& d, const std::optional<JobEndKey>& key, const unsigned char* p) {
    Answer a;
    Bytes m = code_only(kReqEndJob);
    m.push_back(end_job_verdict(d, key, p, a.log));
    append(a.bytes, m);
    return a;
}

Answer version(const ServerData& d) {
    Answer a;
    Bytes m = code_only(kReplyVersion);
    m.insert(m.end(), d.version.begin(), d.version.end());
    m.push_back(0);
    append(a.bytes, m);
    a.log = "version " + d.version;
    return a;
}

} // namespace

std::vector<unsigned char> whole_reply(Answer& answer) {
    Bytes all = std::move(answer.bytes);
    for (size_t before = all.size(); answer.more; before = all.size()) {
        answer.more(all);
        if (all.size() == before)
            break;
    }
    return all;
}

void append_message(std::vector<unsigned char>& out, const unsigned char* payload, size_t length) {
    unsigned char prefix[4];
    put_u32le(static_cast<uint32_t>(length), prefix);
    out.insert(out.end(), prefix, prefix + 4);
    out.insert(out.end(), payload, payload + length);
}

std::optional<Answer> answer_request(ServerData& data, const std::optional<JobEndKey>& key,
                                     const unsigned char* payload, size_t length) {
    if (length < 2)
        return std::nullopt;
    switch (get_u16le(payload)) {
    case kReqRunList:
        return job_list(data, false);
    case kReqWaitList:
        return job_list(data, true);
    case kReqServerInfo:
        return server_info(data);
    case kReqSummary:
        return summary(data);
    case kReqVendorList:
        return vendor_list(data);
    case kReqProductInfo:
        if (length < 6)
            return std::nullopt;
        return product_info(data, payload, length);
    case kReqEndJob:
        if (length != end_job_wire::kSize)
            return std::nullopt;
        return end_job(data, key, payload);
    case kReqVersion:
        return version(data);
    default:
        return std::nullopt;
    }
}
