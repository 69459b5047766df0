#include "platform/temp_dir.h"

#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

std::string platform_temp_dir() {
    // The user's own temporary directory (under the profile), already ending in a backslash.
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH) {
        platform_set_win32_error();
        return {};
    }
    return platform_utf8({buf, n});
}
