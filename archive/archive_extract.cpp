#include "archive/archive_extract.h"

#include "archive/archive_error.h"
#include "archive/archive_path.h"
#include "platform/descriptor.h"
#include "platform/folder.h"
#include "platform/last_error.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

constexpr std::size_t copy_piece = 8192;

ArchiveExtractResult fail(ArchiveErrorCode code, ArchiveExtractResult result) {
    archive_set_last_error(code);
    return result;
}

// What lies at the leaf itself, links not followed.
PlatformEntry leaf_entry(const ArchivePath& p) {
    return platform_entry_at(p.dir_fd, p.leaf.c_str());
}

bool is(const PlatformEntry& e, PlatformEntryKind kind) {
    return e.kind == kind;
}

// Deletes a non-directory at the leaf. Deleting needs no right on the file itself here, so a
// planted hard link is removed without a change to the file it shares; Windows deletes no
// read-only file, which is made writable for its owner first.
void delete_non_directory(const ArchivePath& p, const PlatformEntry& there) {
#ifdef _WIN32
    if (is(there, PlatformEntryKind::file))
        platform_set_mode_at(p.dir_fd, p.leaf.c_str(), there.mode | 0200);
#else
    (void)there;
#endif
    if (!platform_remove_at(p.dir_fd, p.leaf.c_str()))
        platform_set_errno();
}

// Only the permission bits: a damaged table must not hand out set-user-ID programs.
unsigned member_mode(const ArchiveMember& m) {
    return m.mode & 0777;
}

ArchiveExtractResult extract_directory(const ArchivePath& p) {
    PlatformEntry there = leaf_entry(p);
    if (!is(there, PlatformEntryKind::none) && !is(there, PlatformEntryKind::folder))
        delete_non_directory(p, there);
    there = leaf_entry(p);
    if (is(there, PlatformEntryKind::none)) {
        if (!platform_make_folder_at(p.dir_fd, p.leaf.c_str())) {
            platform_set_errno();
            return fail(ARCHIVE_MKDIR_FAILED, ARCHIVE_EXTRACT_NO_DIRECTORY);
        }
        return ARCHIVE_EXTRACT_OK;
    }
    if (is(there, PlatformEntryKind::folder)) {
        platform_set_mode_at(p.dir_fd, p.leaf.c_str(), 0700);
        return ARCHIVE_EXTRACT_OK;
    }
    return fail(ARCHIVE_DELETE_FOR_DIR_FAILED, ARCHIVE_EXTRACT_NO_DIRECTORY);
}

// Clears the leaf for a new file: an empty directory is removed, anything else deleted.
bool clear_for_file(const ArchivePath& p) {
    PlatformEntry there = leaf_entry(p);
    if (is(there, PlatformEntryKind::folder)) {
        if (!platform_remove_folder_at(p.dir_fd, p.leaf.c_str()))
            platform_set_errno();
        if (is(leaf_entry(p), PlatformEntryKind::folder))
            return false;
    } else if (!is(there, PlatformEntryKind::none)) {
        delete_non_directory(p, there);
    }
    return true;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            platform_set_errno();
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies size bytes from the archive's position into fd in pieces; the bytes left uncopied.
uint32_t copy_pieces(FILE* archive, int fd, uint32_t size) {
    std::vector<char> buf(copy_piece);
    while (size > 0) {
        std::size_t want = size < copy_piece ? size : copy_piece;
        std::size_t got = fread(buf.data(), 1, want, archive);
        if (got == 0) {
            platform_set_errno(ferror(archive) ? errno : EIO);
            archive_set_last_error(ARCHIVE_READ_FAILED);
            break;
        }
        if (!write_all(fd, buf.data(), got)) {
            archive_set_last_error(ARCHIVE_WRITE_FAILED);
            break;
        }
        size -= static_cast<uint32_t>(got);
    }
    return size;
}

#ifdef __linux__
// Lets the kernel copy from offset on, as cp does; false when it cannot here at all, which
// leaves size and the archive's position as they were.
bool copy_in_kernel(FILE* archive, off_t offset, int fd, uint32_t& size) {
    int in = fileno(archive);
    bool started = false;
    while (size > 0) {
        ssize_t n = copy_file_range(in, &offset, fd, nullptr, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && !started &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
             errno == EBADF))
            return false;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            platform_set_errno(err);
            bool target_side = err == ENOSPC || err == EDQUOT || err == EFBIG;
            archive_set_last_error(target_side ? ARCHIVE_WRITE_FAILED : ARCHIVE_READ_FAILED);
            return true;
        }
        started = true;
        size -= static_cast<uint32_t>(n);
    }
    return true;
}
#endif

uint32_t copy_data(FILE* archive, off_t offset, int fd, uint32_t size) {
#ifdef __linux__
    if (copy_in_kernel(archive, offset, fd, size))
        return size;
#else
    (void)offset;
#endif
    return copy_pieces(archive, fd, size);
}

// The hidden name a file member is written under beside its target until it takes its place.
std::string part_name(const std::string& leaf) {
    return "." + leaf + ".vora-part";
}

struct OpenedPath {
    ArchivePath p;
    ~OpenedPath() { archive_close_path(p); }
};

// Opens the member's folder; when a parent is missing, the archive error and the result given.
ArchiveExtractResult
open_member_path(const ArchiveMember& m, OpenedPath& opened, ArchiveErrorCode missing_code,
                 ArchiveExtractResult missing_result = ARCHIVE_EXTRACT_TARGET) {
    ArchivePathResult r = archive_open_path(m.name, opened.p);
    if (r == ARCHIVE_PATH_UNSAFE)
        return fail(ARCHIVE_UNSAFE_PATH, ARCHIVE_EXTRACT_UNSAFE);
    if (r != ARCHIVE_PATH_OK)
        return fail(missing_code, missing_result);
    return ARCHIVE_EXTRACT_OK;
}

// Gives the finished file its mode: on its own descriptor, which nobody else has; Windows
// keeps only the owner's write bit, set by the file's own (hidden) name.
void set_final_mode(int fd, const ArchivePath& p, const std::string& part, const ArchiveMember& m) {
#ifdef _WIN32
    (void)fd;
    platform_set_mode_at(p.dir_fd, part.c_str(), member_mode(m));
#else
    (void)p;
    (void)part;
    fchmod(fd, member_mode(m));
#endif
}

// Copies the member into fd, gives it its mode and puts it on disk; the result.
ArchiveExtractResult write_part(FILE* archive, int fd, const ArchivePath& p,
                                const std::string& part, const ArchiveMember& m) {
    uint32_t left = copy_data(archive, m.offset, fd, m.size);
    if (left > 0)
        return ARCHIVE_EXTRACT_INCOMPLETE;
#ifndef _WIN32
    set_final_mode(fd, p, part, m);
    if (!platform_sync_file(fd)) {
        platform_set_errno();
        archive_set_last_error(ARCHIVE_WRITE_FAILED);
        return ARCHIVE_EXTRACT_INCOMPLETE;
    }
#else
    (void)p; // the mode is set by name once the file is closed
    (void)part;
#endif
    return ARCHIVE_EXTRACT_OK;
}

ArchiveExtractResult stage_file(FILE* archive, const ArchiveMember& m, std::string& staged) {
    if (m.size == 0)
        return fail(ARCHIVE_EMPTY_FILE, ARCHIVE_EXTRACT_EMPTY);
    if (fseeko(archive, m.offset, SEEK_SET) != 0) {
        platform_set_errno();
        return fail(ARCHIVE_SEEK_FAILED, ARCHIVE_EXTRACT_SEEK);
    }
    OpenedPath opened;
    if (ArchiveExtractResult r = open_member_path(m, opened, ARCHIVE_OPEN_TARGET_FAILED);
        r != ARCHIVE_EXTRACT_OK)
        return r;
    const ArchivePath& p = opened.p;
    const std::string part = part_name(p.leaf);
    platform_remove_at(p.dir_fd, part.c_str()); // left by an extraction that was cut off
    // Exclusive: whatever appears under the name meanwhile is not ours to write through.
    int fd = platform_create_file_at(p.dir_fd, part.c_str());
    if (fd < 0) {
        platform_set_errno();
        return fail(ARCHIVE_OPEN_TARGET_FAILED, ARCHIVE_EXTRACT_TARGET);
    }
    ArchiveExtractResult result = write_part(archive, fd, p, part, m);
    // A late write error shows only at close; it must not pass for a complete copy.
    if (close(fd) != 0 && result == ARCHIVE_EXTRACT_OK) {
        platform_set_errno();
        archive_set_last_error(ARCHIVE_WRITE_FAILED);
        result = ARCHIVE_EXTRACT_INCOMPLETE;
    }
#ifdef _WIN32
    if (result == ARCHIVE_EXTRACT_OK)
        set_final_mode(-1, p, part, m);
#endif
    if (result != ARCHIVE_EXTRACT_OK) {
        PlatformError kept = platform_last_error();
        platform_remove_at(p.dir_fd, part.c_str());
        platform_set_error(kept.code, kept.text);
        return result;
    }
    staged = part;
    return ARCHIVE_EXTRACT_OK;
}

ArchiveExtractResult extract_directory_member(const ArchiveMember& m) {
    OpenedPath opened;
    if (ArchiveExtractResult r =
            open_member_path(m, opened, ARCHIVE_MKDIR_FAILED, ARCHIVE_EXTRACT_NO_DIRECTORY);
        r != ARCHIVE_EXTRACT_OK)
        return r;
    return extract_directory(opened.p);
}

// A link is left alone, and so is a hard link planted in place of what was extracted: its
// other name may be anybody's file.
void apply_mode(const ArchivePath& p, const ArchiveMember& m) {
    platform_set_own_mode_at(p.dir_fd, p.leaf.c_str(), member_mode(m));
}

} // namespace

ArchiveExtractResult archive_stage_member(FILE* archive, const ArchiveMember* member,
                                          ArchiveStaged& staged) {
    staged = ArchiveStaged{member, {}};
    if (!archive || !member)
        return ARCHIVE_EXTRACT_NULL;
    if (!archive_name_is_safe(member->name))
        return fail(ARCHIVE_UNSAFE_PATH, ARCHIVE_EXTRACT_UNSAFE);
    if (member->type == ARCHIVE_DIRECTORY)
        return extract_directory_member(*member);
    return stage_file(archive, *member, staged.part);
}

ArchiveExtractResult archive_commit_member(const ArchiveStaged& staged) {
    if (staged.part.empty())
        return ARCHIVE_EXTRACT_OK; // a directory, made when it was staged
    OpenedPath opened;
    if (ArchiveExtractResult r =
            open_member_path(*staged.member, opened, ARCHIVE_OPEN_TARGET_FAILED);
        r != ARCHIVE_EXTRACT_OK)
        return r;
    const ArchivePath& p = opened.p;
    // What the new file replaces: a link or a file is replaced by the rename itself, an empty
    // directory is removed first. Windows renames over no read-only file.
    PlatformEntry there = leaf_entry(p);
#ifdef _WIN32
    if (is(there, PlatformEntryKind::file))
        delete_non_directory(p, there);
#endif
    if (is(there, PlatformEntryKind::folder) && !clear_for_file(p))
        return fail(ARCHIVE_REMOVE_DIR_FAILED, ARCHIVE_EXTRACT_TARGET);
    if (!platform_rename_at(p.dir_fd, staged.part.c_str(), p.leaf.c_str())) {
        platform_set_errno();
        return fail(ARCHIVE_OPEN_TARGET_FAILED, ARCHIVE_EXTRACT_TARGET);
    }
    platform_sync_folder(p.dir_fd);
    return ARCHIVE_EXTRACT_OK;
}

void archive_discard_member(const ArchiveStaged& staged) {
    if (staged.part.empty())
        return;
    OpenedPath opened;
    if (archive_open_path(staged.member->name, opened.p) == ARCHIVE_PATH_OK)
        platform_remove_at(opened.p.dir_fd, staged.part.c_str());
}

ArchiveExtractResult archive_extract_member(FILE* archive, const ArchiveMember* member) {
    ArchiveStaged staged;
    ArchiveExtractResult result = archive_stage_member(archive, member, staged);
    if (result != ARCHIVE_EXTRACT_OK)
        return result;
    result = archive_commit_member(staged);
    if (result != ARCHIVE_EXTRACT_OK) {
        PlatformError kept = platform_last_error();
        archive_discard_member(staged);
        platform_set_error(kept.code, kept.text);
    }
    return result;
}

void archive_apply_modes(const ArchiveMember* list,
                         const std::function<bool(const ArchiveMember&)>& skip) {
    std::vector<const ArchiveMember*> members;
    for (; list; list = list->next)
        members.push_back(list);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        // Data members (the digests among them) are never extracted, so have no mode here.
        if ((*it)->type == ARCHIVE_DATA || (skip && skip(**it)))
            continue;
        ArchivePath p;
        if (archive_open_path((*it)->name, p) != ARCHIVE_PATH_OK)
            continue;
        apply_mode(p, **it);
        archive_close_path(p);
    }
}
