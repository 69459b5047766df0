#include "pack_write.h"

#include "archive/archive_error.h"
#include "archive/archive_format.h"
#include "platform/last_error.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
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

// Copies exactly size bytes; a source that shrinks while it is read is a failure.
bool copy_exactly(int from, int to, uint64_t size) {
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
        if (!write_all(to, buf.data(), static_cast<std::size_t>(n)))
            return false;
        size -= static_cast<uint64_t>(n);
    }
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

// Writes one member's data and its record; skipped and failed members add no record.
Outcome pack_member(int out, const PackEntry& e, std::string& table, PackProblem& note) {
    if (!archive_type_has_size(e.type)) {
        append_record(table, e, 0);
        return Outcome::written;
    }
    int in = open(e.source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        platform_set_errno(in < 0 ? errno : EINVAL);
        if (in >= 0)
            close(in);
        note = {PACK_MISSING_FILE, e.source};
        return Outcome::skipped;
    }
    if (st.st_size == 0) {
        close(in);
        note = {PACK_EMPTY_FILE, e.source};
        return Outcome::skipped;
    }
    bool ok = static_cast<uint64_t>(st.st_size) <= UINT32_MAX && copy_exactly(in, out, st.st_size);
    close(in);
    if (!ok) {
        note = {PACK_WRITE_FAILED, e.source};
        return Outcome::failed;
    }
    append_record(table, e, static_cast<uint32_t>(st.st_size));
    return Outcome::written;
}

bool write_trailer(int out, const std::string& table) {
    unsigned char trailer[archive_trailer_size];
    archive_put_u32(trailer, static_cast<uint32_t>(table.size()));
    for (std::size_t i = 0; i < archive_magic.size(); ++i)
        trailer[4 + i] = archive_magic[i];
    return table.size() <= UINT32_MAX && write_all(out, table.data(), table.size()) &&
           write_all(out, trailer, sizeof trailer);
}

int pack_into(int out, const std::vector<PackEntry>& entries, std::vector<PackProblem>& skipped,
              PackProblem& problem) {
    std::string table;
    bool any = false;
    for (const auto& e : entries) {
        PackProblem note;
        Outcome outcome = pack_member(out, e, table, note);
        if (outcome == Outcome::failed) {
            problem = note;
            return problem.code;
        }
        if (outcome == Outcome::skipped)
            skipped.push_back(note);
        any = any || outcome == Outcome::written;
    }
    if (!any) {
        problem = {PACK_NO_MEMBERS, {}};
        return PACK_NO_MEMBERS;
    }
    if (!write_trailer(out, table)) {
        problem = {PACK_WRITE_FAILED, {}};
        return PACK_WRITE_FAILED;
    }
    return 0;
}

} // namespace

int pack_write(const std::vector<PackEntry>& entries, const char* out_path,
               std::vector<PackProblem>& skipped, PackProblem& problem) {
    if (entries.empty()) {
        problem = {PACK_NULL_LIST, {}};
        return PACK_NULL_LIST;
    }
    // 0777 before the umask, as a linker makes its output: the first member is a program.
    int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777);
    if (out < 0) {
        platform_set_errno();
        problem = {PACK_OPEN_OUTPUT_FAILED, out_path};
        return PACK_OPEN_OUTPUT_FAILED;
    }
    int code = pack_into(out, entries, skipped, problem);
    if (close(out) != 0 && code == 0) {
        platform_set_errno();
        problem = {PACK_WRITE_FAILED, out_path};
        code = PACK_WRITE_FAILED;
    }
    if (code != 0)
        unlink(out_path);
    return code;
}
