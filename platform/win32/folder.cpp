/*
 * Offers file operations relative to a folder descriptor on top of Win32 calls that take paths, by
 * remembering the path each descriptor was opened with. open_folder stores that path in a map
 * guarded by a mutex; path_at looks it up and appends the name, and the operations work on the
 * result. A folder must therefore be opened here before anything in it can be named, and closed
 * with platform_close_folder, which also drops its entry. Failed Win32 calls are reported through
 * errno.
 */
#include "platform/folder.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Folders {
    std::mutex lock;
    std::map<int, std::wstring> paths; // by descriptor
};

Folders& folders() {
    static Folders f;
    return f;
}

int fail(int err) {
    errno = err;
    return -1;
}

// Codes without a case of their own become EIO; a file held open by someone else (sharing
// violation) reads as EACCES.
int errno_of_win32(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

// Call it straight after the failed call, since another Win32 call in between may replace the last
// error.
int fail_win32() {
    return fail(errno_of_win32(GetLastError()));
}

// Whether a Win32 call succeeded; errno says why not.
bool done(BOOL ok) {
    if (!ok)
        fail_win32();
    return ok != 0;
}

// The path of name below folder; false (EBADF) for a descriptor that is no folder of ours.
bool path_at(int folder, const char* name, std::wstring& out) {
    Folders& f = folders();
    std::lock_guard<std::mutex> hold(f.lock);
    auto it = f.paths.find(folder);
    if (it == f.paths.end()) {
        fail(EBADF);
        return false;
    }
    // Paths build on each other: with "." as the current folder, "a" gives ".\a", and "b" below
    // that gives ".\a\b".
    out = it->second + L"\\" + platform_wide(name);
    return true;
}

// The path of name below folder and its attributes; false with errno when either cannot be had.
bool attributes_at(int folder, const char* name, std::wstring& path, DWORD& attributes) {
    if (!path_at(folder, name, path))
        return false;
    attributes = GetFileAttributesW(path.c_str());
    return done(attributes != INVALID_FILE_ATTRIBUTES);
}

int open_folder(const std::wstring& path, bool refuse_link) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail_win32();
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && refuse_link)
        return fail(ELOOP);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(ENOTDIR);
    // Backup semantics are required to open a directory at all, and the reparse flag opens a link
    // itself, not its target. Delete sharing is left out, so the folder cannot be renamed or
    // deleted while the handle is open, which matters because later calls use its path.
    HANDLE h = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fail_win32();
    // What was checked by name is checked again on what is now held.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return fail(ELOOP);
    }
    // On success the descriptor owns the handle, and _close releases both; on failure the handle
    // is still ours to close.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(h);
        return fail(EMFILE);
    }
    Folders& f = folders();
    std::lock_guard<std::mutex> hold(f.lock);
    f.paths[fd] = path;
    return fd;
}

} // namespace

int platform_open_current_folder() {
    // The stored path stays relative, so the process must keep its current directory while this
    // descriptor, or one opened below it, is in use.
    return open_folder(L".", false);
}

int platform_open_folder_at(int folder, const char* name) {
    std::wstring path;
    return path_at(folder, name, path) ? open_folder(path, true) : -1;
}

void platform_close_folder(int folder) {
    {
        // The entry goes before the descriptor is closed: once closed, the number can be handed
        // out again, and a late erase could remove the path another thread has just stored under
        // it.
        Folders& f = folders();
        std::lock_guard<std::mutex> hold(f.lock);
        f.paths.erase(folder);
    }
    _close(folder);
}

PlatformEntry platform_entry_at(int folder, const char* name) {
    std::wstring path;
    DWORD attributes = 0;
    if (!attributes_at(folder, name, path, attributes))
        return {};
    // The link test comes first because a link to a folder carries both attributes.
    PlatformEntryKind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? PlatformEntryKind::link
                             : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? PlatformEntryKind::folder
                                                                         : PlatformEntryKind::file;
    return {kind, (attributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u};
}

int platform_create_file_at(int folder, const char* name) {
    std::wstring path;
    if (!path_at(folder, name, path))
        return -1;
    // CREATE_NEW fails when the name exists, which arrives as EEXIST; share mode 0 keeps others
    // from opening the file until the descriptor is closed.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fail_win32();
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(h);
        return fail(EMFILE);
    }
    return fd;
}

bool platform_make_folder_at(int folder, const char* name) {
    std::wstring path;
    return path_at(folder, name, path) && done(CreateDirectoryW(path.c_str(), nullptr));
}

bool platform_set_mode_at(int folder, const char* name, unsigned mode) {
    std::wstring path;
    DWORD attributes = 0;
    if (!attributes_at(folder, name, path, attributes))
        return false;
    // Links and folders are left unchanged and reported as success.
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        return true;
    // Only the owner's write bit counts: 0644 clears the read-only attribute, 0444 sets it.
    DWORD wanted = (mode & 0200) ? (attributes & ~FILE_ATTRIBUTE_READONLY)
                                 : (attributes | FILE_ATTRIBUTE_READONLY);
    return done(SetFileAttributesW(path.c_str(), wanted));
}

void platform_set_own_mode_at(int folder, const char* name, unsigned mode) {
    if (platform_entry_at(folder, name).kind != PlatformEntryKind::link)
        platform_set_mode_at(folder, name, mode);
}

bool platform_remove_at(int folder, const char* name) {
    std::wstring path;
    if (!path_at(folder, name, path))
        return false;
    // A link to a folder is itself removed as a folder: the link goes, not its target.
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass as a folder, so it is ruled out
    // first; DeleteFileW then supplies the error.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return done(RemoveDirectoryW(path.c_str()));
    return done(DeleteFileW(path.c_str()));
}

bool platform_remove_folder_at(int folder, const char* name) {
    std::wstring path;
    return path_at(folder, name, path) && done(RemoveDirectoryW(path.c_str()));
}

bool platform_rename_at(int folder, const char* from, const char* to) {
    std::wstring a, b;
    // An existing file at the target is replaced. Write-through makes the call return only after
    // the move is flushed, which matters because platform_sync_folder does nothing here.
    return path_at(folder, from, a) && path_at(folder, to, b) &&
           done(MoveFileExW(a.c_str(), b.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

void platform_sync_folder(int) {}
