#include "client/list_exchanges.h"

#include "client/exchange_bounds.h"
#include "client/net_error.h"
#include "client/protocol.h"
#include "client/wire.h"

Exchange job_list_exchange(const ServerEntry* entry, bool waiting, std::vector<JobRecord>& jobs) {
    Exchange x;
    x.entry = entry;
    x.request = code_request(waiting ? kReqWaitList : kReqRunList);
    x.capacity = kJobReplyCapacity;
    x.max_records = kMaxListJobs;
    x.records_breach = ReplyBreach::Jobs;
    x.on_reply = [&jobs](const unsigned char* payload, size_t length) {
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
        VendorMessage& m = messages.emplace_back();
        m.vendor = code == kReplyVendorLine;
        for_each_item(payload + 2, length - 2, [&m](std::string_view item) {
            size_t eq = item.find('=');
            if (eq != std::string_view::npos)
                m.values[std::string(item.substr(0, eq))] = std::string(item.substr(eq + 1));
        });
        return true;
    };
    return x;
}

bool list_complete(const Exchange& x) {
    return x.finished && x.sent && (x.end_error == kNetOk || x.end_error == kNetErrClosed);
}
