/*
 * Wraps the POSIX calls that take a folder descriptor and a name, so that work stays in the held
 * folder even if its path is renamed meanwhile. Callers open a folder, work on names in it and
 * close it.
 */
#include "platform/folder.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int platform_open_current_folder() {
    return openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int platform_open_folder_at(int folder, const char* name) {
    return openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void platform_close_folder(int folder) {
    close(folder);
}

namespace {

PlatformEntryKind kind_of(mode_t mode) {
    if (S_ISREG(mode))
        return PlatformEntryKind::file;
    if (S_ISDIR(mode))
        return PlatformEntryKind::folder;
    if (S_ISLNK(mode))
        return PlatformEntryKind::link;
    return PlatformEntryKind::other;
}

} // namespace

PlatformEntry platform_entry_at(int folder, const char* name) {
    struct stat st;
    // Any failure gives the default entry, not only a missing name.
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    // The mask drops the type bits and keeps setuid, setgid and sticky with the permissions:
    // 0100644 becomes 0644.
    return {kind_of(st.st_mode), static_cast<unsigned>(st.st_mode & 07777)};
}

int platform_create_file_at(int folder, const char* name) {
    // O_EXCL makes an existing name fail, even a dangling link.
    return openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool platform_make_folder_at(int folder, const char* name) {
    return mkdirat(folder, name, 0777) == 0;
}

bool platform_set_mode_at(int folder, const char* name, unsigned mode) {
    return fchmodat(folder, name, static_cast<mode_t>(mode), AT_SYMLINK_NOFOLLOW) == 0;
}

void platform_set_own_mode_at(int folder, const char* name, unsigned mode) {
    // Looked at by name first, because merely opening a device can have effects.
    PlatformEntryKind there = platform_entry_at(folder, name).kind;
    if (there != PlatformEntryKind::folder && there != PlatformEntryKind::file)
        return;
    // The entry may have been swapped since that look, so the open refuses a link and does not
    // wait on a FIFO.
    int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // Decided again on what was really opened. Folders are exempt from the link count, which can
    // exceed one through their subfolders.
    if (fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                                                        st.st_uid == geteuid())))
        fchmod(fd, static_cast<mode_t>(mode));
    close(fd);
}

bool platform_remove_at(int folder, const char* name) {
    return unlinkat(folder, name, 0) == 0;
}

bool platform_remove_folder_at(int folder, const char* name) {
    return unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

bool platform_rename_at(int folder, const char* from, const char* to) {
    return renameat(folder, from, folder, to) == 0;
}

void platform_sync_folder(int folder) {
    fsync(folder);
}
