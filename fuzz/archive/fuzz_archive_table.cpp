// The payload table reader over arbitrary file bytes: it must refuse or give a list whose every
// member lies inside the data part, and never read outside the file.
#include "archive/archive_format.h"
#include "archive/archive_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One in-memory file for the whole run, reached by path as the reader wants one.
struct MemoryFile {
    int fd = -1;
    std::string path;

    MemoryFile() {
        fd = memfd_create("fuzz-archive", 0);
        if (fd < 0) {
            perror("memfd_create");
            abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void fill(const uint8_t* data, size_t size) {
        if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
            abort();
    }
};

void check_list(const ArchiveMember* list, size_t file_size) {
    // The table, its length and the magic follow the data, so no member may reach them.
    uint64_t data_end = file_size - archive_trailer_size;
    uint64_t expected_offset = 0;
    for (const ArchiveMember* m = list; m; m = m->next) {
        if (m->type < ARCHIVE_DATA || m->type > ARCHIVE_FILE)
            abort();
        if (m->name.size() > archive_max_name || m->name.find('\0') != std::string::npos)
            abort();
        if (!archive_type_has_size(m->type) && m->size != 0)
            abort();
        if (m->offset != expected_offset || uint64_t(m->offset) + m->size > data_end)
            abort();
        expected_offset += m->size;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    file.fill(data, size);
    ArchiveList list(archive_read_table(file.path.c_str()));
    if (list)
        check_list(list.get(), size);
    return 0;
}
