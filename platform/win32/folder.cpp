#include "archive/win32/posix_at.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Directories {
    std::mutex lock;
    std::map<int, std::wstring> paths; // by descriptor; a reused descriptor is overwritten
};

Directories& directories() {
    static Directories d;
    return d;
}

int fail(int err) {
    errno = err;
    return -1;
}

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

int fail_win32() {
    return fail(errno_of_win32(GetLastError()));
}

// The path of name below dir_fd, or nothing for an unknown descriptor.
bool path_at(int dir_fd, const char* name, std::wstring& out) {
    std::wstring leaf = platform_wide(name);
    if (dir_fd == AT_FDCWD) {
        out = leaf;
        return true;
    }
    Directories& d = directories();
    std::lock_guard<std::mutex> hold(d.lock);
    auto it = d.paths.find(dir_fd);
    if (it == d.paths.end())
        return false;
    out = it->second + L"\\" + leaf;
    return true;
}

// The path of name below dir_fd and its attributes; -1 with errno when either cannot be had.
int attributes_at(int dir_fd, const char* name, std::wstring& path, DWORD& attributes) {
    if (!path_at(dir_fd, name, path))
        return fail(EBADF);
    attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? fail_win32() : 0;
}

int open_directory(const std::wstring& path, int flags) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail_win32();
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (flags & O_NOFOLLOW))
        return fail(ELOOP);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(ENOTDIR);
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
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(h);
        return fail(EMFILE);
    }
    Directories& d = directories();
    std::lock_guard<std::mutex> hold(d.lock);
    d.paths[fd] = path;
    return fd;
}

int create_file(const std::wstring& path, int flags) {
    DWORD disposition =
        (flags & O_CREAT) ? ((flags & O_EXCL) ? CREATE_NEW : OPEN_ALWAYS) : OPEN_EXISTING;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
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

} // namespace

int openat(int dir_fd, const char* name, int flags, mode_t) {
    std::wstring path;
    if (!path_at(dir_fd, name, path))
        return fail(EBADF);
    return (flags & O_DIRECTORY) ? open_directory(path, flags) : create_file(path, flags);
}

int fstatat(int dir_fd, const char* name, struct stat* st, int) {
    std::wstring path;
    DWORD attributes = 0;
    if (attributes_at(dir_fd, name, path, attributes) != 0)
        return -1;
    *st = {};
    mode_t kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? S_IFLNK
                  : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? S_IFDIR
                                                              : S_IFREG;
    mode_t access = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    st->st_mode = static_cast<decltype(st->st_mode)>(kind | access);
    return 0;
}

int fchmodat(int dir_fd, const char* name, mode_t mode, int) {
    // Windows keeps one bit of it: read-only when the owner may not write.
    std::wstring path;
    DWORD attributes = 0;
    if (attributes_at(dir_fd, name, path, attributes) != 0)
        return -1;
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    DWORD wanted = (mode & S_IWUSR) ? (attributes & ~FILE_ATTRIBUTE_READONLY)
                                    : (attributes | FILE_ATTRIBUTE_READONLY);
    return SetFileAttributesW(path.c_str(), wanted) ? 0 : fail_win32();
}

int unlinkat(int dir_fd, const char* name, int flags) {
    std::wstring path;
    if (!path_at(dir_fd, name, path))
        return fail(EBADF);
    // A link to a directory is itself removed as a directory: the link goes, not its target.
    DWORD attributes = GetFileAttributesW(path.c_str());
    bool directory =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if ((flags & AT_REMOVEDIR) || directory)
        return RemoveDirectoryW(path.c_str()) ? 0 : fail_win32();
    return DeleteFileW(path.c_str()) ? 0 : fail_win32();
}

int mkdirat(int dir_fd, const char* name, mode_t) {
    std::wstring path;
    if (!path_at(dir_fd, name, path))
        return fail(EBADF);
    return CreateDirectoryW(path.c_str(), nullptr) ? 0 : fail_win32();
}

int renameat(int from_fd, const char* from, int to_fd, const char* to) {
    std::wstring a, b;
    if (!path_at(from_fd, from, a) || !path_at(to_fd, to, b))
        return fail(EBADF);
    return MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : fail_win32();
}
