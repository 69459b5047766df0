// The calling thread's last system error, in place of GetLastError.
#pragma once

#include <string>

struct PlatformError {
    int code = 0;     // errno value, or a code of the layer that set it
    std::string text; // a service manager's own text; empty means: derive it from code
};

// Records errno (or the given code) as the thread's last error, without a text of its own.
void platform_set_errno(int code);
void platform_set_errno();

// Records a code with a text that describes it better than strerror would.
void platform_set_error(int code, const std::string& text);

PlatformError platform_last_error();

// The text of an error code: strerror's text, "NO ERROR" for 0.
std::string platform_error_text(int code);

// The text of the thread's last error.
std::string platform_last_error_text();
