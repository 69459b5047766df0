/*
 * Turns Win32 error codes into UTF-8 text and records code and text together as the thread's last
 * error; the overload without arguments supplies GetLastError's code.
 */
#include "platform/win32/system_error.h"

#include "platform/last_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

std::string platform_win32_error_text(unsigned long code) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // FormatMessageW returns 0 when it has no text for the code; 123456 would then read "Error
    // 123456".
    std::string message = n ? platform_utf8({text, n}) : "Error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

void platform_set_win32_error(unsigned long code) {
    platform_set_error(static_cast<int>(code), platform_win32_error_text(code));
}

void platform_set_win32_error() {
    platform_set_win32_error(GetLastError());
}
