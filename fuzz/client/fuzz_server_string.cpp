// parse_server_string over any text (VORA_LICENSE_SERVER comes from the environment or the
// directive file), then everything the pages do with the list it gives.
#include "client/server_spec.h"
#include "fuzz/common/fuzz_input.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ServerList* list = parse_server_string(text.c_str());
    if (list == nullptr)
        return 0;
    int count = server_list_count(list);
    fuzz_require(count >= 1 && count <= kMaxServerEntries, "1 to 20 entries");
    fuzz_require(list->entries[count].member_count == 0, "an ending entry");
    fill_default_ports(list);
    for (int i = 0; i < count; ++i) {
        const ServerEntry& entry = list->entries[i];
        fuzz_require(entry.member_count >= 1 && entry.member_count <= kMaxGroupMembers,
                     "1 to 3 members");
        fuzz_require(std::strlen(server_entry_text(&entry)) < 256, "entry text fits its buffer");
    }
    free_server_list(list);
    return 0;
}
