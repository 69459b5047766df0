// The HOST and PORT lines of a server_data file, which the vendor's license file supplies.
#include "client/server_discovery.h"
#include "client/server_spec.h"
#include "fuzz/common/fuzz_input.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so that one memory file serves every input instead of a new descriptor being opened
    // each time.
    static FuzzFile file;
    file.fill(data, size);
    ServerEntry entry;
    if (!read_server_data(file.path, entry)) {
        fuzz_require(entry.member_count == 0, "a refused file leaves the entry cleared");
        return 0;
    }
    fuzz_require(entry.member_count >= 1 && entry.member_count <= kMaxGroupMembers,
                 "1 to 3 members");
    for (int m = 0; m < entry.member_count; ++m)
        fuzz_require(entry.members[m].host.has_value(), "every member has a host");
    // At most 255 characters, which leaves room for the ending zero in 256 bytes. The check on
    // member_count comes first because it bounds the loop over members.
    fuzz_require(std::strlen(server_entry_text(&entry)) < 256, "entry text fits its buffer");
    return 0;
}
