// The payload table reader over arbitrary file bytes: it must refuse or give a list whose every
// member lies inside the data part, and never read outside the file.
#include "archive/archive_format.h"
#include "archive/archive_table.h"
#include "fuzz/common/fuzz_input.h"

#include <cstddef>
#include <cstdint>

namespace {

void check_list(const ArchiveMember* list, const uint8_t* data, size_t size) {
    // The table, its length and the magic follow the data, so no member may reach them.
    fuzz_require(size >= archive_trailer_size, "a list needs a trailer");
    uint64_t table_length = archive_get_u32(data + size - archive_trailer_size);
    fuzz_require(table_length + archive_trailer_size < size, "the table lies in the file");
    uint64_t data_end = size - archive_trailer_size - table_length;
    uint64_t expected_offset = 0;
    for (const ArchiveMember* m = list; m; m = m->next) {
        fuzz_require(m->type >= ARCHIVE_DATA && m->type <= ARCHIVE_FILE, "known type");
        fuzz_require(m->name.size() <= archive_max_name, "name length");
        fuzz_require(m->name.find('\0') == std::string::npos, "no zero byte in a name");
        fuzz_require(archive_type_has_size(m->type) || m->size == 0, "directories have no size");
        fuzz_require(m->offset == expected_offset, "offsets follow the sizes");
        fuzz_require(uint64_t(m->offset) + m->size <= data_end, "data before the table");
        expected_offset += m->size;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.fill(data, size);
    ArchiveList list(archive_read_table(file.path.c_str()));
    if (list)
        check_list(list.get(), data, size);
    return 0;
}
