/*
 * Writes a new file and flushes it to disk before reporting success; a file that could not be
 * completed is deleted again.
 */
#include "platform/synced_file.h"

#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace {

bool write_all(HANDLE h, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // WriteFile takes a 32-bit length, so large data goes in pieces of at most 1 GiB.
        DWORD piece = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, data.data() + done, piece, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool platform_write_synced(const std::string& path, const std::string& data) {
    std::wstring wide = platform_wide(path);
    // CREATE_NEW: never writes through something someone left under this name.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        platform_set_win32_error();
        return false;
    }
    bool ok = write_all(h, data) && FlushFileBuffers(h);
    // Read before CloseHandle and DeleteFileW can replace it; it counts only when `ok` is false.
    DWORD err = GetLastError();
    CloseHandle(h);
    if (!ok) {
        // The handle shares nothing, so it must be closed before the delete. A leftover would make
        // the next CREATE_NEW fail.
        DeleteFileW(wide.c_str());
        platform_set_win32_error(err);
    }
    return ok;
}

void platform_sync_dir(const std::string&) {
    // NTFS journals its directory entries itself; there is nothing to flush.
}
