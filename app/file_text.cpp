/*
 * Reads a file whole, in pieces of up to 4096 bytes, and keeps a failure's errno as the platform's
 * last error.
 */
#include "app/file_text.h"

#include "platform/last_error.h"

#include <cerrno>
#include <cstdio>

std::optional<std::string> ReadFileText(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        platform_set_errno();
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool failed = std::ferror(f);
    // Taken before fclose, which may change errno.
    int err = errno;
    std::fclose(f);
    if (failed) {
        platform_set_errno(err);
        return std::nullopt;
    }
    return text;
}
