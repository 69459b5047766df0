#include "platform/user_name.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

std::string platform_user_name() {
    struct passwd pw;
    struct passwd* found = nullptr;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    return "unknown";
}
