// Win32 error codes as the thread's last error, with the system's own texts.
#pragma once

#include <string>

// FormatMessage's text of a Win32 error code, without its line break.
std::string platform_win32_error_text(unsigned long code);

// Records code (GetLastError's by default) as the thread's last error, with its text.
void platform_set_win32_error(unsigned long code);
void platform_set_win32_error();
