#include "archive/archive_verify.h"

#include "archive/archive_error.h"
#include "archive/archive_format.h"
#include "archive/archive_table.h"
#include "platform/last_error.h"
#include "platform/sha256.h"

#include <algorithm>
#include <cerrno>
#include <sys/types.h>
#include <vector>

namespace {

constexpr std::size_t read_piece = 1 << 16;

// Where the member data ends and how long the table is, read from the trailer.
struct Layout {
    uint64_t data_end = 0;
    uint64_t table_length = 0;
};

bool read_layout(FILE* archive, Layout& out) {
    if (fseeko(archive, 0, SEEK_END) != 0) {
        platform_set_errno();
        archive_set_last_error(ARCHIVE_SEEK_FAILED);
        return false;
    }
    off_t size = ftello(archive);
    if (size < static_cast<off_t>(archive_trailer_size)) {
        archive_set_last_error(ARCHIVE_NO_TABLE);
        return false;
    }
    archive_set_last_error(ARCHIVE_TABLE_READ_FAILED); // a failed seek sets no code of its own
    int64_t length = archive_read_trailer(archive, static_cast<uint64_t>(size));
    if (length < 0)
        return false;
    out.table_length = static_cast<uint64_t>(length);
    out.data_end = static_cast<uint64_t>(size) - archive_trailer_size - out.table_length;
    return true;
}

// The first member whose data does not start where the one before it ends; when all do and
// the data ends short of or past the table, the last member; null when the layout holds.
const ArchiveMember* misplaced(const ArchiveMember* list, uint64_t data_end) {
    uint64_t offset = 0;
    const ArchiveMember* last = list;
    for (const ArchiveMember* m = list; m; m = m->next) {
        if (!archive_type_has_size(m->type)) {
            if (m->size != 0)
                return m;
            continue;
        }
        if (m->offset != offset)
            return m;
        offset += m->size;
        last = m;
    }
    return offset == data_end ? nullptr : last;
}

// Adds size bytes of the archive from offset on to the digest; false when they cannot be read.
bool add_range(FILE* archive, uint64_t offset, uint64_t size, Sha256& digest) {
    if (fseeko(archive, static_cast<off_t>(offset), SEEK_SET) != 0) {
        platform_set_errno();
        return false;
    }
    std::vector<unsigned char> buf(read_piece);
    while (size > 0) {
        std::size_t want = size < buf.size() ? static_cast<std::size_t>(size) : buf.size();
        if (fread(buf.data(), 1, want, archive) != want) {
            platform_set_errno(ferror(archive) ? errno : EIO);
            return false;
        }
        if (!sha256_add(digest, buf.data(), want))
            return false;
        size -= want;
    }
    return true;
}

// Why a range's digest is not the one expected, or ARCHIVE_OKAY when it is.
ArchiveErrorCode check_range(FILE* archive, uint64_t offset, uint64_t size,
                             const unsigned char* expected, ArchiveErrorCode mismatch) {
    Sha256State digest = sha256_start();
    if (!digest)
        return ARCHIVE_NO_DIGEST_LIBRARY;
    Sha256Digest got;
    if (!add_range(archive, offset, size, *digest))
        return ARCHIVE_READ_FAILED;
    if (!sha256_finish(*digest, got))
        return ARCHIVE_NO_DIGEST_LIBRARY;
    return std::equal(got.begin(), got.end(), expected) ? ARCHIVE_OKAY : mismatch;
}

bool is_digest_member(const ArchiveMember& m) {
    return m.next == nullptr && m.type == ARCHIVE_DATA && m.name == archive_digest_name;
}

const ArchiveMember* digest_member(const ArchiveMember* list) {
    while (list && list->next)
        list = list->next;
    return list && is_digest_member(*list) ? list : nullptr;
}

// The digests the digest member holds, read from where the packing tool puts them: ending
// where the table begins, whatever the sizes before them say. Empty when malformed.
std::vector<unsigned char> read_digests(FILE* archive, const ArchiveMember* list,
                                        const ArchiveMember& digests, uint64_t data_end) {
    uint64_t count = 1; // the table's own
    for (const ArchiveMember* m = list; m != &digests; m = m->next)
        count += archive_type_has_size(m->type) ? 1 : 0;
    if (digests.size != count * archive_digest_size || digests.size > data_end)
        return {};
    std::vector<unsigned char> bytes(digests.size);
    if (fseeko(archive, static_cast<off_t>(data_end - digests.size), SEEK_SET) != 0 ||
        fread(bytes.data(), 1, bytes.size(), archive) != bytes.size())
        return {};
    return bytes;
}

// Checks every member's data, then the table, against the digests; the first member whose
// bytes are wrong goes to bad.
ArchiveErrorCode check_digests(FILE* archive, const ArchiveMember* list,
                               const ArchiveMember& digests, const Layout& layout,
                               const ArchiveMember*& bad) {
    bad = &digests;
    std::vector<unsigned char> expected = read_digests(archive, list, digests, layout.data_end);
    if (expected.empty())
        return ARCHIVE_BAD_DIGESTS;
    const unsigned char* next = expected.data();
    for (const ArchiveMember* m = list; m != &digests; m = m->next) {
        if (!archive_type_has_size(m->type))
            continue;
        bad = m;
        if (ArchiveErrorCode code =
                check_range(archive, m->offset, m->size, next, ARCHIVE_DIGEST_MISMATCH);
            code != ARCHIVE_OKAY)
            return code;
        next += archive_digest_size;
    }
    bad = &digests;
    uint64_t own = archive_record_size(digests.type, digests.name.size());
    if (own > layout.table_length)
        return ARCHIVE_BAD_DIGESTS;
    return check_range(archive, layout.data_end, layout.table_length - own, next,
                       ARCHIVE_TABLE_DIGEST_MISMATCH);
}

ArchiveVerifyResult refuse(ArchiveErrorCode code, const ArchiveMember* member,
                           const ArchiveMember** bad_member) {
    archive_set_last_error(code);
    if (bad_member)
        *bad_member = member;
    return ARCHIVE_VERIFY_REFUSED;
}

} // namespace

ArchiveVerifyResult archive_verify(FILE* archive, const ArchiveMember* list,
                                   const ArchiveMember** bad_member) {
    if (bad_member)
        *bad_member = nullptr;
    Layout layout;
    if (!archive || !list)
        return refuse(ARCHIVE_NO_ENTRIES, nullptr, bad_member);
    if (!read_layout(archive, layout))
        return refuse(archive_last_error(), nullptr, bad_member);
    // The digests first: they tell which member is wrong where the layout only shows that one is.
    const ArchiveMember* digests = digest_member(list);
    const ArchiveMember* bad = nullptr;
    if (digests) {
        if (ArchiveErrorCode code = check_digests(archive, list, *digests, layout, bad);
            code != ARCHIVE_OKAY)
            return refuse(code, bad, bad_member);
    }
    if ((bad = misplaced(list, layout.data_end)))
        return refuse(ARCHIVE_BAD_LAYOUT, bad, bad_member);
    return digests ? ARCHIVE_VERIFY_DIGESTS_MATCH : ARCHIVE_VERIFY_NO_DIGESTS;
}
