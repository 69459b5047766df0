/*
 * Looks up login names in the account database, for the effective user or for a uid given as
 * decimal text; both go through name_of, whose empty result means no name.
 */
#include "platform/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <vector>

namespace {

std::string name_of(uid_t uid) {
    struct passwd pw;
    struct passwd* found = nullptr;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "";
}

} // namespace

std::string platform_user_name() {
    std::string name = name_of(geteuid());
    return name.empty() ? "unknown" : name;
}

std::string platform_account_name(const std::string& id) {
    uid_t uid = 0;
    const char* end = id.data() + id.size();
    auto [at, error] = std::from_chars(id.data(), end, uid);
    // from_chars stops at the first non-digit, so "1000x" leaves at before end and is refused.
    if (id.empty() || error != std::errc() || at != end)
        return "";
    return name_of(uid);
}
