/*
 * Prepares exchanges for run_exchanges and decodes what their replies carry; building one sends
 * nothing. Each handler holds a reference to the caller's vector, which must therefore outlive the
 * run. The two list handlers return false at the first message of another kind, which ends the
 * exchange with kNetOk, while the summary handler always asks for more. list_complete then tells a
 * finished list from a broken one.
 */
#include "client/list_exchanges.h"

#include "client/exchange_bounds.h"
#include "client/net_error.h"
#include "client/protocol.h"
#include "client/wire.h"

#include <algorithm>
#include <cstdio>

Exchange job_list_exchange(const ServerEntry* entry, bool waiting, std::vector<JobRecord>& jobs) {
    Exchange x;
    x.entry = entry;
    x.request = code_request(waiting ? kReqWaitList : kReqRunList);
    x.capacity = kJobReplyCapacity;
    // The engine counts a record after the handler has stored it, so a list that passes the cap
    // leaves one record more than kMaxListJobs in the vector.
    x.max_records = kMaxListJobs;
    x.records_breach = ReplyBreach::Jobs;
    x.on_reply = [&jobs](const unsigned char* payload, size_t length) {
        // A payload too short for a code counts as code 0, so get_u16le does not read past its
        // end.
        uint16_t code = length >= 2 ? get_u16le(payload) : 0;
        if (code != kReplyRunJob && code != kReplyWaitJob)
            return false;
        decode_job_record(payload, length, jobs.emplace_back());
        return true;
    };
    return x;
}

Exchange vendor_list_exchange(const ServerEntry* entry, std::vector<VendorMessage>& messages) {
    Exchange x;
    x.entry = entry;
    x.request = code_request(kReqVendorList);
    x.capacity = kVendorReplyCapacity;
    x.max_records = kMaxReplyLines;
    x.records_breach = ReplyBreach::Lines;
    x.on_reply = [&messages](const unsigned char* payload, size_t length) {
        uint16_t code = length >= 2 ? get_u16le(payload) : 0;
        if (code != kReplyVendorLine && code != kReplyProductLine)
            return false;
        messages.push_back(vendor_message(payload, length));
        return true;
    };
    return x;
}

VendorMessage vendor_message(const unsigned char* payload, size_t length) {
    VendorMessage m;
    if (length < 2)
        return m;
    m.vendor = get_u16le(payload) == kReplyVendorLine;
    for_each_item(payload + 2, length - 2, [&m](std::string_view item) {
        // Splits at the first '=', so "FILE=a=b" stores "a=b" under FILE. An item without '=' is
        // skipped.
        size_t eq = item.find('=');
        if (eq != std::string_view::npos)
            m.values[std::string(item.substr(0, eq))] = std::string(item.substr(eq + 1));
    });
    return m;
}

std::string vendor_message_text(const VendorMessage& m) {
    auto value = [&m](const char* key) {
        auto it = m.values.find(key);
        return it == m.values.end() ? std::string("(null)") : it->second;
    };
    // snprintf cuts a longer line to this size and still terminates it. The temporary strings from
    // value() live until the call is over.
    char text[kVendorReplyCapacity];
    if (m.vendor)
        std::snprintf(text, sizeof text, "%s '%s' (%s)", value("VENDOR").c_str(),
                      value("CUSTOMER").c_str(), value("FILE").c_str());
    else
        std::snprintf(text, sizeof text, "   %-32s %s   %s", value("PRODUCT").c_str(),
                      value("EXPIRE").c_str(), value("DESCRIPTION").c_str());
    return text;
}

Exchange summary_exchange(const ServerEntry* entry, std::vector<std::string>& texts) {
    Exchange x;
    x.entry = entry;
    x.request.resize(4); // the code, then option 0: the summary without its details
    put_u16le(kReqSummary, x.request.data());
    x.capacity = kSummaryReplyCapacity;
    x.max_records = kMaxReplyLines;
    x.records_breach = ReplyBreach::Lines;
    x.on_reply = [&texts](const unsigned char* payload, size_t length) {
        std::string_view text(reinterpret_cast<const char*>(payload), length);
        // Without a NUL, find gives npos and the minimum falls back to the capacity less one; the
        // five bytes "ab\0cd" give "ab". An empty message still adds an empty text.
        texts.emplace_back(text.substr(0, std::min(text.find('\0'), kSummaryReplyCapacity - 1)));
        return true;
    };
    return x;
}

bool list_complete(const Exchange& x) {
    // An exchange that never connected keeps end_error at kNetOk as well, so only `sent` rules it
    // out; `finished` rules out one abandoned by the run.
    return x.finished && x.sent && (x.end_error == kNetOk || x.end_error == kNetErrClosed);
}
