/*
 * Asks Windows for this program's own path and for the Windows directory, both returned as UTF-8.
 */
#include "platform/self_path.h"

#include "platform/path.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

std::string platform_executable_path() {
    // The path may be longer than MAX_PATH: grow until it fits.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) {
            platform_set_win32_error();
            return {};
        }
        // A cut-off path fills the whole buffer, so only a smaller length proves that it fitted.
        if (n < buf.size())
            return platform_utf8({buf.data(), n});
        buf.resize(buf.size() * 2);
    }
}

std::string platform_system_dir() {
    wchar_t buf[MAX_PATH];
    UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length written.
    std::string dir = n > 0 && n < MAX_PATH ? platform_utf8({buf, n}) : "C:\\Windows";
    if (dir.back() != platform_separator)
        dir += platform_separator;
    return dir;
}
