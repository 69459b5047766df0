// Engine exchanges that read the job lists and the vendor list the way the readers of
// requests.h read them, so that many servers can be asked at once.
#pragma once

#include "client/exchange_engine.h"
#include "client/protocol.h"
#include "client/requests.h"

#include <map>
#include <string>
#include <vector>

// Running (or waiting) jobs, appended to `jobs` as their records arrive.
Exchange job_list_exchange(const ServerEntry* entry, bool waiting, std::vector<JobRecord>& jobs);

// One vendor (reply 236) or product (237) message: the value of each "KEY=value" item under
// KEY, a later item with the same key winning.
struct VendorMessage {
    bool vendor = false;
    std::map<std::string, std::string> values;
};
Exchange vendor_list_exchange(const ServerEntry* entry, std::vector<VendorMessage>& messages);

// The message of a vendor or product reply payload (its code first).
VendorMessage vendor_message(const unsigned char* payload, size_t length);

// The line the vendor summary shows for it: "VENDOR 'CUSTOMER' (FILE)" for a vendor,
// "   PRODUCT   EXPIRE   DESCRIPTION" for a product, "(null)" for a missing item.
std::string vendor_message_text(const VendorMessage& m);

// The license summary's text messages, appended to `texts` as they arrive, each cut where the
// summary reader cuts it; the server ends the summary by closing.
Exchange summary_exchange(const ServerEntry* entry, std::vector<std::string>& texts);

// A reply stream that ended the way the server ends a list: its end message or its close, within
// the bounds (a list past one is not complete).
bool list_complete(const Exchange& x);
