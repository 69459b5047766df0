/*
 * Turns the end of an archive file into a member list. The trailer gives the table's length, the
 * records are parsed in order, and the offsets are then summed from the sizes, because the table
 * stores none. A failing stage frees the members it was given or had built and passes null or -1
 * up. The file position is shared between stages: the seek in read_open_archive must put it on the
 * table's first byte before TableReader starts.
 */
#include "archive/archive_table.h"

#include "archive/archive_error.h"
#include "archive/archive_format.h"
#include "platform/last_error.h"

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Reads the table bytes only: a record running past the table's end is a short read.
struct TableReader {
    FILE* file;
    // Table bytes not yet consumed; 0 between two records is the normal end of the table.
    uint64_t left;

    bool byte(unsigned char& out) {
        if (left == 0)
            return false;
        int c = getc(file);
        if (c == EOF)
            return false;
        --left;
        out = static_cast<unsigned char>(c);
        return true;
    }

    bool u32(uint32_t& out) {
        unsigned char b[4];
        for (auto& x : b) {
            if (!byte(x))
                return false;
        }
        out = archive_get_u32(b);
        return true;
    }
};

bool read_name(TableReader& in, std::string& name) {
    // The inclusive bound leaves room for the zero byte: 1023 characters and their terminator
    // pass, a 1024th character fails.
    for (std::size_t i = 0; i <= archive_max_name; ++i) {
        unsigned char c;
        if (!in.byte(c))
            return false;
        if (c == 0)
            return true;
        name += static_cast<char>(c);
    }
    return false;
}

ArchiveMember* read_record(TableReader& in) {
    unsigned char type;
    if (!in.byte(type) || type > ARCHIVE_FILE)
        return nullptr;
    auto* m = new ArchiveMember;
    m->type = type;
    bool ok = read_name(in, m->name) && in.u32(m->mode);
    // A directory record has no size field, so reading one would eat into the next record; its
    // size stays 0.
    if (ok && archive_type_has_size(type))
        ok = in.u32(m->size);
    if (!ok) {
        delete m;
        return nullptr;
    }
    return m;
}

// The records in table order, or null on a malformed or short table (code unchanged).
ArchiveMember* read_records(TableReader& in) {
    ArchiveMember* head = nullptr;
    // Points at the link to fill next, at first head itself, so the first member needs no special
    // case.
    ArchiveMember** tail = &head;
    while (in.left > 0) {
        ArchiveMember* m = read_record(in);
        if (!m) {
            archive_free_list(head);
            return nullptr;
        }
        *tail = m;
        tail = &m->next;
    }
    return head;
}

// Fills in the offsets; false when the data would run past the start of the table.
bool set_offsets(ArchiveMember* list, uint64_t table_start) {
    uint64_t offset = 0;
    for (ArchiveMember* m = list; m; m = m->next) {
        // Checked before the narrowing cast, on a 64-bit sum that cannot wrap first. Sizes 10, 0
        // and 5 give offsets 0, 10 and 10, and the final sum of 15 may not exceed table_start.
        if (offset > UINT32_MAX)
            return false;
        m->offset = static_cast<uint32_t>(offset);
        offset += m->size;
        if (offset > table_start)
            return false;
    }
    return true;
}

ArchiveMember* read_open_archive(FILE* f, uint64_t file_size) {
    int64_t length = archive_read_trailer(f, file_size);
    if (length < 0)
        return nullptr;
    // A 40-byte table starts 48 bytes before the end, the trailer included.
    if (fseeko(f, -static_cast<off_t>(length + archive_trailer_size), SEEK_END) != 0) {
        platform_set_errno();
        return nullptr;
    }
    // Handled apart because read_records would return null for an empty table without setting a
    // code.
    if (length == 0) {
        archive_set_last_error(ARCHIVE_NO_ENTRIES);
        return nullptr;
    }
    TableReader in{f, static_cast<uint64_t>(length)};
    ArchiveMember* list = read_records(in);
    if (!list)
        return nullptr;
    // The subtraction cannot wrap: archive_read_trailer has already required the table and trailer
    // to be smaller than the file.
    if (!set_offsets(list, file_size - archive_trailer_size - length)) {
        archive_free_list(list);
        archive_set_last_error(ARCHIVE_BAD_TABLE);
        return nullptr;
    }
    return list;
}

} // namespace

int64_t archive_read_trailer(FILE* f, uint64_t file_size) {
    if (fseeko(f, -static_cast<off_t>(archive_trailer_size), SEEK_END) != 0) {
        platform_set_errno();
        return -1;
    }
    unsigned char trailer[archive_trailer_size];
    if (fread(trailer, 1, sizeof trailer, f) != sizeof trailer) {
        platform_set_errno();
        archive_set_last_error(ARCHIVE_TABLE_READ_FAILED);
        return -1;
    }
    for (std::size_t i = 0; i < archive_magic.size(); ++i) {
        if (trailer[4 + i] != archive_magic[i]) {
            archive_set_last_error(ARCHIVE_NOT_ARCHIVE);
            return -1;
        }
    }
    uint64_t length = archive_get_u32(trailer);
    // Equality is refused too, so at least one byte must precede the table: a 100-byte file allows
    // a length of 91 at most.
    if (length + archive_trailer_size >= file_size) {
        archive_set_last_error(ARCHIVE_BAD_TABLE);
        return -1;
    }
    return static_cast<int64_t>(length);
}

ArchiveMember* archive_read_table(const char* path) {
    if (!path) {
        archive_set_last_error(ARCHIVE_NULL_NAME);
        return nullptr;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        platform_set_errno();
        archive_set_last_error(ARCHIVE_STAT_FAILED);
        return nullptr;
    }
    if (st.st_size < static_cast<off_t>(archive_trailer_size)) {
        archive_set_last_error(ARCHIVE_NO_TABLE);
        return nullptr;
    }
    FILE* f = fopen(path, "rb");
    if (!f) {
        platform_set_errno();
        archive_set_last_error(ARCHIVE_OPEN_FAILED);
        return nullptr;
    }
    // The helper leaves f open on every path, so the single fclose below covers them all.
    ArchiveMember* list = read_open_archive(f, static_cast<uint64_t>(st.st_size));
    fclose(f);
    return list;
}
