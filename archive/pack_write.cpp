#include "pack_write.h"

#include "archive/archive_error.h"
#include "archive/archive_format.h"
#include "platform/last_error.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include "archive/win32/pack_files.h"
#else
// Only Windows tells text from binary files.
constexpr int O_BINARY = 0;
#endif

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

// Writes one member's data at offset and its record; skipped and failed members add no
// record. offset moves past what was written.
Outcome pack_member(int out, const PackEntry& e, uint64_t& offset, std::string& table,
                    PackProblem& note) {
    if (!archive_type_has_size(e.type)) {
        if (!addressable(offset, 0)) {
            note = {PACK_TOO_LARGE, e.name};
            return Outcome::failed;
        }
        append_record(table, e, 0);
        return Outcome::written;
    }
    int in = open(e.source.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC);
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
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (!addressable(offset, size)) {
        close(in);
        note = {PACK_TOO_LARGE, e.source};
        return Outcome::failed;
    }
    bool ok = copy_exactly(in, out, size);
    close(in);
    if (!ok) {
        note = {PACK_WRITE_FAILED, e.source};
        return Outcome::failed;
    }
    append_record(table, e, static_cast<uint32_t>(size));
    offset += size;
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
    uint64_t offset = 0;
    bool any = false;
    for (const auto& e : entries) {
        PackProblem note;
        Outcome outcome = pack_member(out, e, offset, table, note);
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

// A new file beside out_path, with the mode a linker gives its output (0777 before the
// umask): the first member is a program. Its descriptor, or -1.
#ifndef _WIN32
int create_beside(const std::string& out_path, std::string& temp) {
    temp = out_path + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0777 & ~mask);
    return fd;
}

bool replace_file(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}
#endif

} // namespace

#ifndef _WIN32
bool pack_same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
#endif

int pack_write(const std::vector<PackEntry>& entries, const char* out_path,
               std::vector<PackProblem>& skipped, PackProblem& problem) {
    if (entries.empty()) {
        problem = {PACK_NULL_LIST, {}};
        return PACK_NULL_LIST;
    }
    if (!check_plan(entries, out_path, problem))
        return problem.code;
    // Written beside the output and renamed over it: a failure leaves what was there.
    std::string temp;
    int out = create_beside(out_path, temp);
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
    if (code == 0 && !replace_file(temp, out_path)) {
        platform_set_errno();
        problem = {PACK_OPEN_OUTPUT_FAILED, out_path};
        code = PACK_OPEN_OUTPUT_FAILED;
    }
    if (code != 0)
        unlink(temp.c_str());
    return code;
}
