#include "platform/user_name.h"

#include "platform/win32/wide.h"

#include <windows.h>

std::string platform_user_name() {
    wchar_t buf[257]; // UNLEN + 1
    DWORD size = 257;
    if (GetUserNameW(buf, &size) && size > 1)
        return platform_utf8({buf, size - 1}); // size counts the terminator
    return "unknown";
}
