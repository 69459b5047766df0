/*
 * Finds a directory for temporary files by testing candidates with is_private_dir, which decides
 * for both the runtime directory and the fallback. Environment values that are not absolute paths
 * are ignored.
 */
#include "platform/temp_dir.h"

#include "platform/last_error.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_private_dir(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    // lstat does not follow a final link, so a link fails S_ISDIR. The mask 077 covers group and
    // others: 0700 passes, 0750 leaves 050 and is refused.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string with_separator(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string platform_temp_dir() {
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        if (is_private_dir(runtime))
            return with_separator(runtime);
    }
    const char* base = getenv("TMPDIR");
    if (!base || *base != '/')
        base = "/tmp";
    std::string dir = with_separator(base) + "vora-" + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        platform_set_errno();
        return {};
    }
    // Someone else may have made it first: only a directory we own and alone may use will do.
    if (!is_private_dir(dir)) {
        platform_set_errno(EACCES);
        return {};
    }
    return with_separator(dir);
}
