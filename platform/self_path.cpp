/*
 * Finds the running executable through the /proc/self/exe link and gives a fixed system folder.
 */
#include "platform/self_path.h"

#include "platform/last_error.h"

#include <climits>
#include <unistd.h>

std::string platform_executable_path() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n < 0) {
        platform_set_errno();
        return {};
    }
    // readlink writes no terminating null, so the length comes from n.
    return std::string(buf, static_cast<size_t>(n));
}

std::string platform_system_dir() {
    return "/etc/";
}
