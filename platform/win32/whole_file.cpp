/*
 * Reads, writes, renames, links and removes files through Win32. Except in remove_file_quietly and
 * something_at, a failure is recorded as the thread's last error and, where an error string is
 * passed, copied there. Reads go through open_regular, which turns away directories, reparse
 * points and non-disk handles before any byte is taken. Writes go through create_synced, which
 * makes a new file and flushes it; replacing a file does this under a neighbouring name and then
 * moves the result into place.
 */
#include "platform/whole_file.h"

#include "platform/last_error.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <algorithm>
#include <cerrno>
#include <windows.h>

// Windows keeps no permission bits: the modes asked for are not applied, and a file that is
// there reads back as 0666 (0444 when read-only).

namespace {

constexpr char kNotFollowed[] = "Is a symbolic link, which is not followed";
constexpr char kNotRegular[] = "Is not a regular file";

// Closes its handle at the end of the scope. Copying is deleted because two owners would close one
// handle twice.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// Copies the text already recorded for the thread, so the failure must be recorded first. The
// constant false lets callers record and fail in one return statement.
bool pass_on(std::string* error) {
    if (error)
        *error = platform_last_error_text();
    return false;
}

// The default argument is evaluated at the call, before anything in the body runs. Where clean-up
// comes between the failure and this call, the caller saves the code and passes it in.
bool win32_failed(std::string* error, DWORD code = GetLastError()) {
    platform_set_win32_error(code);
    return pass_on(error);
}

bool failed(int code, const char* text, std::string* error) {
    platform_set_error(code, text);
    return pass_on(error);
}

// Whether attributes name a plain file; otherwise the reason, recorded.
bool regular(DWORD attributes, std::string* error) {
    // Tested before the directory bit, since a symbolic link to a directory carries both
    // attributes and is reported as a link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return failed(ELOOP, kNotFollowed, error);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        platform_set_errno(EISDIR);
        return pass_on(error);
    }
    return true;
}

bool write_all(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB; 2.5
        // GiB takes three calls when each writes its whole piece.
        DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD n = 0;
        // A write that takes no bytes counts as a failure, otherwise the loop would not end.
        if (!WriteFile(h, bytes.data(), piece, &n, nullptr) || n == 0)
            return false;
        bytes.remove_prefix(n);
    }
    return true;
}

// CREATE_NEW: never writes through anything someone left under this name.
bool create_synced(const std::wstring& path, std::string_view bytes, std::string* error) {
    Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (h.h == INVALID_HANDLE_VALUE)
        return win32_failed(error);
    bool ok = write_all(h.h, bytes) && FlushFileBuffers(h.h);
    // Saved now because CloseHandle and DeleteFileW can overwrite the thread's error code.
    DWORD err = GetLastError();
    // Closed by hand because the file was opened without sharing, so DeleteFileW would fail while
    // the handle is open. Resetting h keeps the destructor from closing it again.
    CloseHandle(h.h);
    h.h = INVALID_HANDLE_VALUE;
    if (ok)
        return true;
    DeleteFileW(path.c_str());
    return win32_failed(error, err);
}

// Names the temporary file in the target's own directory, so that the final move does not cross
// volumes: "data/a.txt" gives "data/.a.txt.part", and a bare "a.txt" gives ".a.txt.part".
std::wstring part_of(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    size_t leaf = cut == std::string::npos ? 0 : cut + 1;
    return platform_wide(path.substr(0, leaf) + "." + path.substr(leaf) + ".part");
}

} // namespace

bool rename_file(const std::string& from, const std::string& to, std::string* error) {
    if (MoveFileExW(platform_wide(from).c_str(), platform_wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    return win32_failed(error);
}

// Only "file not found" and "path not found" count as nothing there; another error, such as access
// denied, gives true.
bool something_at(const std::string& path) {
    return GetFileAttributesW(platform_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES ||
           (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND);
}

void remove_file_quietly(const std::string& path) {
    DeleteFileW(platform_wide(path).c_str());
}

namespace {

// The regular file at path open for reading, with its size; an invalid handle with the reason
// set.
HANDLE open_regular(const std::string& path, FinalLink link, uint64_t& size, std::string* error) {
    // With this flag a link itself is opened and regular() then refuses it; without it the handle,
    // and so its attributes, are the target's.
    DWORD flags = link == FinalLink::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened too, so that it reaches regular() and
    // is reported as EISDIR.
    HANDLE h = CreateFileW(platform_wide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        win32_failed(error);
        return h;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // Asking the handle, not the path, ties the answer to the file that will be read, even if the
    // name changes meanwhile.
    bool ok = GetFileInformationByHandle(h, &info);
    if (!ok)
        win32_failed(error);
    ok = ok && regular(info.dwFileAttributes, error);
    if (ok && GetFileType(h) != FILE_TYPE_DISK) {
        failed(EINVAL, kNotRegular, error);
        ok = false;
    }
    if (!ok) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return h;
}

// Up to count bytes from where the handle is.
std::optional<std::string> read_up_to(HANDLE h, std::size_t count, std::string* error) {
    std::string bytes;
    char buf[65536];
    while (bytes.size() < count) {
        DWORD n = 0;
        // The last piece is cut to what is left: a count of 100000 asks for 65536 bytes and, if
        // they all come, for 34464 next.
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(sizeof buf, count - bytes.size()));
        if (!ReadFile(h, buf, want, &n, nullptr)) {
            win32_failed(error);
            return std::nullopt;
        }
        // End of file: a result shorter than count is not an error.
        if (n == 0)
            break;
        bytes.append(buf, n);
    }
    return bytes;
}

} // namespace

std::optional<std::string> read_whole_file(const std::string& path, std::string* error,
                                           FinalLink link, std::size_t limit) {
    uint64_t size = 0;
    Handle h(open_regular(path, link, size, error));
    if (h.h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // One byte more than the limit shows a file that grew past it meanwhile.
    const std::size_t room = limit == SIZE_MAX ? SIZE_MAX : limit + 1;
    std::optional<std::string> bytes;
    // With limit 10, a file of 11 bytes is refused unread, and one that grew after it was opened
    // is found out by the eleventh byte.
    if (size <= limit)
        bytes = read_up_to(h.h, room, error);
    if (bytes && bytes->size() <= limit)
        return bytes;
    // Neither holds when the read itself failed; its error is already recorded and must not be
    // replaced by EFBIG.
    if (size > limit || bytes) {
        const std::string text = "Is larger than " + std::to_string(limit) + " bytes";
        failed(EFBIG, text.c_str(), error);
    }
    return std::nullopt;
}

std::optional<std::string> read_file_part(const std::string& path, uint64_t offset,
                                          std::size_t count, std::string* error) {
    uint64_t size = 0;
    Handle h(open_regular(path, FinalLink::refuse, size, error));
    if (h.h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    // An offset past the end is accepted here; the read then finds nothing and the result is an
    // empty string, not nullopt.
    if (!SetFilePointerEx(h.h, at, nullptr, FILE_BEGIN)) {
        win32_failed(error);
        return std::nullopt;
    }
    return read_up_to(h.h, count, error);
}

bool write_whole_file(const std::string& path, std::string_view bytes, WholeFileWrite how,
                      std::string* error, std::optional<unsigned>) {
    const std::wstring wide = platform_wide(path);
    if (how == WholeFileWrite::create_new)
        return create_synced(wide, bytes, error);
    const std::wstring part = part_of(path);
    DeleteFileW(part.c_str()); // left over from an interrupted write
    // The new content is complete and flushed before the target is touched, so a failed write
    // leaves the old file as it was.
    if (!create_synced(part, bytes, error))
        return false;
    if (!MoveFileExW(part.c_str(), wide.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD err = GetLastError();
        DeleteFileW(part.c_str());
        return win32_failed(error, err);
    }
    return true;
}

std::optional<unsigned> regular_file_mode(const std::string& path) {
    DWORD attributes = GetFileAttributesW(platform_wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        platform_set_win32_error();
        return std::nullopt;
    }
    // No error string here: the reason stays in the thread's last error, from which
    // link_or_copy_file fetches it with pass_on.
    if (!regular(attributes, nullptr))
        return std::nullopt;
    return attributes & FILE_ATTRIBUTE_READONLY ? 0444u : 0666u;
}

bool link_or_copy_file(const std::string& from, const std::string& to, std::string* error) {
    if (!regular_file_mode(from))
        return pass_on(error);
    // Hard links work only within one volume, so a failure leads to a copy. create_new makes the
    // copy fail, as the link does, when the target name is taken.
    if (CreateHardLinkW(platform_wide(to).c_str(), platform_wide(from).c_str(), nullptr))
        return true;
    std::optional<std::string> bytes = read_whole_file(from, error);
    return bytes && write_whole_file(to, *bytes, WholeFileWrite::create_new, error);
}
