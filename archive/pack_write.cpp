#include "pack_write.h"

#include "archive/archive_error.h"
#include "archive/archive_format.h"
#include "archive/archive_member.h"
#include "archive/pack_files.h"
#include "archive/pack_temp.h"
#include "platform/descriptor.h"
#include "platform/last_error.h"
#include "platform/sha256.h"
#include "platform/whole_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t copy_piece = 1 << 16;

bool write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            platform_set_errno(n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies exactly size bytes into the archive and the digest; a source that shrinks while it is
// read is a failure.
bool copy_exactly(int from, int to, uint64_t size, Sha256& digest) {
    std::vector<char> buf(copy_piece);
    while (size > 0) {
        std::size_t want = size < buf.size() ? static_cast<std::size_t>(size) : buf.size();
        ssize_t n = read(from, buf.data(), want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            platform_set_errno(n < 0 ? errno : EIO);
            return false;
        }
        if (!write_all(to, buf.data(), static_cast<std::size_t>(n)) ||
            !sha256_add(digest, buf.data(), static_cast<std::size_t>(n)))
            return false;
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

// What is written so far: the table's records and the digests of the data written.
struct Packed {
    uint64_t offset = 0; // where the next member's data starts
    std::string table;
    std::string digests;
    bool any = false;
};

// Adds to digests the digest of what state took in; false when the library fails.
bool add_digest(Sha256& state, std::string& digests) {
    Sha256Digest d;
    if (!sha256_finish(state, d))
        return false;
    digests.append(reinterpret_cast<const char*>(d.data()), d.size());
    return true;
}

void append_record(std::string& table, const PackEntry& e, uint32_t size) {
    unsigned char word[4];
    table += static_cast<char>(e.type);
    table += e.name;
    table += '\0';
    archive_put_u32(word, e.mode);
    table.append(reinterpret_cast<char*>(word), 4);
    if (archive_type_has_size(e.type)) {
        archive_put_u32(word, size);
        table.append(reinterpret_cast<char*>(word), 4);
    }
}

enum class Outcome { written, skipped, failed };

// What a source would give: its size, or 0 when it would be left out.
uint64_t source_size(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// The reader addresses member data with 32-bit offsets and sizes.
bool addressable(uint64_t offset, uint64_t size) {
    return offset <= UINT32_MAX && size <= UINT32_MAX;
}

// The source of a data or file member, open, and its size; -1 when it is left out (noted).
int open_source(const PackEntry& e, uint64_t& size, PackProblem& note) {
    int in = platform_open_to_read(e.source);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        platform_set_errno(in < 0 ? errno : EINVAL);
        if (in >= 0)
            close(in);
        note = {PACK_MISSING_FILE, e.source};
        return -1;
    }
    if (st.st_size == 0) {
        close(in);
        note = {PACK_EMPTY_FILE, e.source};
        return -1;
    }
    size = static_cast<uint64_t>(st.st_size);
    return in;
}

// Copies a source into the archive with its digest.
bool copy_member(int in, int out, uint64_t size, std::string& digests) {
    Sha256State digest = sha256_start();
    return digest && copy_exactly(in, out, size, *digest) && add_digest(*digest, digests);
}

// Writes one member's data and its record; skipped and failed members add no record.
Outcome pack_member(int out, const PackEntry& e, Packed& packed, PackProblem& note) {
    if (!archive_type_has_size(e.type)) {
        if (!addressable(packed.offset, 0)) {
            note = {PACK_TOO_LARGE, e.name};
            return Outcome::failed;
        }
        append_record(packed.table, e, 0);
        return Outcome::written;
    }
    uint64_t size = 0;
    int in = open_source(e, size, note);
    if (in < 0)
        return Outcome::skipped;
    if (!addressable(packed.offset, size)) {
        close(in);
        note = {PACK_TOO_LARGE, e.source};
        return Outcome::failed;
    }
    bool ok = copy_member(in, out, size, packed.digests);
    close(in);
    if (!ok) {
        note = {PACK_WRITE_FAILED, e.source};
        return Outcome::failed;
    }
    append_record(packed.table, e, static_cast<uint32_t>(size));
    packed.offset += size;
    return Outcome::written;
}

// The digest member, last: the digests of the data written, then that of the table so far.
// Its data ends where the table begins, which is where the reader looks for it.
ArchiveErrorCode pack_digests(int out, Packed& packed, PackProblem& problem) {
    const PackEntry e{ARCHIVE_DATA, archive_digest_name, archive_digest_mode, {}};
    Sha256State digest = sha256_start();
    if (!digest || !sha256_add(*digest, packed.table.data(), packed.table.size()) ||
        !add_digest(*digest, packed.digests)) {
        problem = {PACK_WRITE_FAILED, "cannot compute SHA-256 digests"};
        return PACK_WRITE_FAILED;
    }
    if (!addressable(packed.offset, packed.digests.size())) {
        problem = {PACK_TOO_LARGE, e.name};
        return PACK_TOO_LARGE;
    }
    if (!write_all(out, packed.digests.data(), packed.digests.size())) {
        problem = {PACK_WRITE_FAILED, {}};
        return PACK_WRITE_FAILED;
    }
    append_record(packed.table, e, static_cast<uint32_t>(packed.digests.size()));
    return ARCHIVE_OKAY;
}

bool write_trailer(int out, const std::string& table) {
    unsigned char trailer[archive_trailer_size];
    archive_put_u32(trailer, static_cast<uint32_t>(table.size()));
    for (std::size_t i = 0; i < archive_magic.size(); ++i)
        trailer[4 + i] = archive_magic[i];
    return table.size() <= UINT32_MAX && write_all(out, table.data(), table.size()) &&
           write_all(out, trailer, sizeof trailer);
}

ArchiveErrorCode pack_into(int out, const std::vector<PackEntry>& entries,
                           std::vector<PackProblem>& skipped, PackProblem& problem) {
    Packed packed;
    for (const auto& e : entries) {
        PackProblem note;
        Outcome outcome = pack_member(out, e, packed, note);
        if (outcome == Outcome::failed) {
            problem = note;
            return problem.code;
        }
        if (outcome == Outcome::skipped)
            skipped.push_back(note);
        packed.any = packed.any || outcome == Outcome::written;
    }
    if (!packed.any) {
        problem = {PACK_NO_MEMBERS, {}};
        return PACK_NO_MEMBERS;
    }
    if (ArchiveErrorCode code = pack_digests(out, packed, problem); code != ARCHIVE_OKAY)
        return code;
    if (!write_trailer(out, packed.table)) {
        problem = {PACK_WRITE_FAILED, {}};
        return PACK_WRITE_FAILED;
    }
    return ARCHIVE_OKAY;
}

// Refuses, before anything is written, an archive that would replace one of its sources or
// whose data the reader could not address. The sizes are checked again while packing.
bool check_plan(const std::vector<PackEntry>& entries, const char* out_path, PackProblem& problem) {
    uint64_t offset = 0;
    for (const auto& e : entries) {
        if (!archive_type_has_size(e.type)) {
            if (!addressable(offset, 0)) {
                problem = {PACK_TOO_LARGE, e.name};
                return false;
            }
            continue;
        }
        if (pack_same_file(e.source, out_path)) {
            problem = {PACK_OUTPUT_IS_SOURCE, e.source};
            return false;
        }
        uint64_t size = source_size(e.source);
        if (size == 0)
            continue; // left out, with a warning while packing
        if (!addressable(offset, size)) {
            problem = {PACK_TOO_LARGE, e.source};
            return false;
        }
        offset += size;
    }
    return true;
}

} // namespace

ArchiveErrorCode pack_write(const std::vector<PackEntry>& entries, const char* out_path,
                            std::vector<PackProblem>& skipped, PackProblem& problem) {
    if (entries.empty()) {
        problem = {PACK_NULL_LIST, {}};
        return PACK_NULL_LIST;
    }
    if (!check_plan(entries, out_path, problem))
        return problem.code;
    // Written beside the output and renamed over it: a failure leaves what was there.
    remove_stale_temporaries(out_path);
    std::string temp;
    int out = create_beside(out_path, temp);
    if (out < 0) {
        platform_set_errno();
        problem = {PACK_OPEN_OUTPUT_FAILED, out_path};
        return PACK_OPEN_OUTPUT_FAILED;
    }
    ArchiveErrorCode code = pack_into(out, entries, skipped, problem);
    // On the disk before it takes the archive's name: a power loss after the rename must not
    // leave an empty or partial archive under it.
    if (code == ARCHIVE_OKAY && !platform_sync_file(out)) {
        platform_set_errno();
        problem = {PACK_WRITE_FAILED, out_path};
        code = PACK_WRITE_FAILED;
    }
    if (close(out) != 0 && code == ARCHIVE_OKAY) {
        platform_set_errno();
        problem = {PACK_WRITE_FAILED, out_path};
        code = PACK_WRITE_FAILED;
    }
    // The folder is synced after the rename, so the new name survives a power loss too.
    if (code == ARCHIVE_OKAY && !rename_file(temp, out_path)) {
        problem = {PACK_OPEN_OUTPUT_FAILED, out_path};
        code = PACK_OPEN_OUTPUT_FAILED;
    }
    if (code != ARCHIVE_OKAY)
        unlink(temp.c_str());
    return code;
}
