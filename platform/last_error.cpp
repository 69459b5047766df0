/*
 * Keeps one error record per thread: the setters replace it whole, and the readers return copies
 * or derive a text from it.
 */
#include "platform/last_error.h"

#include <cerrno>
#include <cstring>

namespace {
thread_local PlatformError last_error;
}

void platform_set_errno(int code) {
    // The empty text matters: one left from an earlier error would otherwise describe this code.
    last_error = PlatformError{code, {}};
}

void platform_set_errno() {
    platform_set_errno(errno);
}

void platform_set_error(int code, const std::string& text) {
    last_error = PlatformError{code, text};
}

PlatformError platform_last_error() {
    return last_error;
}

std::string platform_error_text(int code) {
    if (code == 0)
        return "NO ERROR";
    char buf[256];
#ifdef _WIN32
    const char* text = strerror_s(buf, sizeof buf, code) == 0 ? buf : nullptr;
#else
    // The GNU strerror_r returns the text, which may or may not be in buf.
    const char* text = strerror_r(code, buf, sizeof buf);
#endif
    // The result is copied into a string before buf goes out of scope.
    return text ? text : "Unknown error " + std::to_string(code);
}

std::string platform_last_error_text() {
    PlatformError e = platform_last_error();
    // A recorded text wins over the one derived from the code.
    return e.text.empty() ? platform_error_text(e.code) : e.text;
}
