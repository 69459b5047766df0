#include "archive/archive_extract.h"

#include "archive/archive_error.h"
#include "archive/archive_path.h"
#include "platform/last_error.h"

#include <cerrno>
#ifdef _WIN32
#include "archive/win32/posix_at.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <vector>

namespace {

constexpr std::size_t copy_piece = 8192;

int fail(int code, int result) {
    archive_set_last_error(code);
    return result;
}

// What lies at the leaf itself, links not followed; st_mode 0 when nothing is there.
mode_t lstat_leaf(const ArchivePath& p) {
    struct stat st;
    if (fstatat(p.dir_fd, p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return st.st_mode;
}

// Deletes a non-directory at the leaf. Deleting needs no right on the file itself here, so a
// planted hard link is removed without a change to the file it shares; Windows deletes no
// read-only file, which is made writable for its owner first.
void delete_non_directory(const ArchivePath& p, mode_t mode) {
#ifdef _WIN32
    if (S_ISREG(mode))
        fchmodat(p.dir_fd, p.leaf.c_str(), (mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW);
#else
    (void)mode;
#endif
    if (unlinkat(p.dir_fd, p.leaf.c_str(), 0) != 0)
        platform_set_errno();
}

// Only the permission bits: a damaged table must not hand out set-user-ID programs.
mode_t member_mode(const ArchiveMember& m) {
    return m.mode & 0777;
}

int extract_directory(const ArchivePath& p) {
    mode_t mode = lstat_leaf(p);
    if (mode != 0 && !S_ISDIR(mode))
        delete_non_directory(p, mode);
    mode = lstat_leaf(p);
    if (mode == 0) {
        if (mkdirat(p.dir_fd, p.leaf.c_str(), 0777) != 0) {
            platform_set_errno();
            return fail(ARCHIVE_MKDIR_FAILED, ARCHIVE_EXTRACT_NO_DIRECTORY);
        }
        return ARCHIVE_EXTRACT_OK;
    }
    if (S_ISDIR(mode)) {
        fchmodat(p.dir_fd, p.leaf.c_str(), 0700, AT_SYMLINK_NOFOLLOW);
        return ARCHIVE_EXTRACT_OK;
    }
    return fail(ARCHIVE_DELETE_FOR_DIR_FAILED, ARCHIVE_EXTRACT_NO_DIRECTORY);
}

// Clears the leaf for a new file: an empty directory is removed, anything else deleted.
bool clear_for_file(const ArchivePath& p) {
    mode_t mode = lstat_leaf(p);
    if (S_ISDIR(mode)) {
        if (unlinkat(p.dir_fd, p.leaf.c_str(), AT_REMOVEDIR) != 0)
            platform_set_errno();
        if (S_ISDIR(lstat_leaf(p)))
            return false;
    } else if (mode != 0) {
        delete_non_directory(p, mode);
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

int extract_file(FILE* archive, const ArchiveMember& m) {
    if (m.size == 0)
        return fail(ARCHIVE_EMPTY_FILE, ARCHIVE_EXTRACT_EMPTY);
    if (fseeko(archive, m.offset, SEEK_SET) != 0) {
        platform_set_errno();
        return fail(ARCHIVE_SEEK_FAILED, ARCHIVE_EXTRACT_SEEK);
    }
    ArchivePath p;
    ArchivePathResult opened = archive_open_path(m.name, p);
    if (opened == ARCHIVE_PATH_UNSAFE)
        return fail(ARCHIVE_UNSAFE_PATH, ARCHIVE_EXTRACT_UNSAFE);
    if (opened != ARCHIVE_PATH_OK)
        return fail(ARCHIVE_OPEN_TARGET_FAILED, ARCHIVE_EXTRACT_TARGET);
    if (!clear_for_file(p)) {
        archive_close_path(p);
        return fail(ARCHIVE_REMOVE_DIR_FAILED, ARCHIVE_EXTRACT_TARGET);
    }
    // O_EXCL: whatever appears at the leaf after it was cleared is not ours to write through.
    int fd = openat(p.dir_fd, p.leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
    if (fd < 0)
        platform_set_errno();
    archive_close_path(p);
    if (fd < 0)
        return fail(ARCHIVE_OPEN_TARGET_FAILED, ARCHIVE_EXTRACT_TARGET);
    uint32_t left = copy_data(archive, m.offset, fd, m.size);
#ifndef _WIN32
    // On the file's own descriptor: whatever takes its name meanwhile keeps its mode.
    if (left == 0)
        fchmod(fd, member_mode(m));
#endif
    // A late write error shows only at close; it must not pass for a complete copy.
    if (close(fd) != 0 && left == 0) {
        platform_set_errno();
        archive_set_last_error(ARCHIVE_WRITE_FAILED);
        return ARCHIVE_EXTRACT_INCOMPLETE;
    }
    return left > 0 ? ARCHIVE_EXTRACT_INCOMPLETE : ARCHIVE_EXTRACT_OK;
}

// The mode is set on a descriptor of the member's own: a folder, or a file that this process
// owns and that has no second name. A link is left alone, and so is a hard link planted in
// place of what was extracted: its other name may be anybody's file. Windows sets what it
// keeps by name.
void apply_mode(const ArchivePath& p, const ArchiveMember& m) {
#ifdef _WIN32
    if (!S_ISLNK(lstat_leaf(p)))
        fchmodat(p.dir_fd, p.leaf.c_str(), member_mode(m), AT_SYMLINK_NOFOLLOW);
#else
    mode_t there = lstat_leaf(p);
    if (!S_ISDIR(there) && !S_ISREG(there))
        return; // a device or a FIFO is not even opened
    int fd = openat(p.dir_fd, p.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                                                        st.st_uid == geteuid())))
        fchmod(fd, member_mode(m));
    close(fd);
#endif
}

} // namespace

int archive_extract_member(FILE* archive, const ArchiveMember* member) {
    if (!archive || !member)
        return ARCHIVE_EXTRACT_NULL;
    if (!archive_name_is_safe(member->name))
        return fail(ARCHIVE_UNSAFE_PATH, ARCHIVE_EXTRACT_UNSAFE);
    if (member->type != ARCHIVE_DIRECTORY)
        return extract_file(archive, *member);
    ArchivePath p;
    ArchivePathResult opened = archive_open_path(member->name, p);
    if (opened == ARCHIVE_PATH_UNSAFE)
        return fail(ARCHIVE_UNSAFE_PATH, ARCHIVE_EXTRACT_UNSAFE);
    if (opened != ARCHIVE_PATH_OK)
        return fail(ARCHIVE_MKDIR_FAILED, ARCHIVE_EXTRACT_NO_DIRECTORY);
    int result = extract_directory(p);
    archive_close_path(p);
    return result;
}

void archive_apply_modes(const ArchiveMember* list,
                         const std::function<bool(const ArchiveMember&)>& skip) {
    std::vector<const ArchiveMember*> members;
    for (; list; list = list->next)
        members.push_back(list);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (skip && skip(**it))
            continue;
        ArchivePath p;
        if (archive_open_path((*it)->name, p) != ARCHIVE_PATH_OK)
            continue;
        apply_mode(p, **it);
        archive_close_path(p);
    }
}
