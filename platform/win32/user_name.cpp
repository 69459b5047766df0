/*
 * Looks up the current user's name and the account name behind a string SID, both as UTF-8;
 * failure gives "unknown" for the first and an empty string for the second.
 */
#include "platform/user_name.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <sddl.h>

std::string platform_user_name() {
    wchar_t buf[257]; // UNLEN + 1
    DWORD size = 257;
    if (GetUserNameW(buf, &size) && size > 1)
        return platform_utf8({buf, size - 1}); // size counts the terminator
    return "unknown";
}

std::string platform_account_name(const std::string& id) {
    PSID sid = nullptr;
    if (id.empty() || !ConvertStringSidToSidW(platform_wide(id).c_str(), &sid))
        return "";
    wchar_t name[257];
    wchar_t domain[257];
    DWORD name_size = 257;
    DWORD domain_size = 257;
    SID_NAME_USE use;
    std::string found;
    // On success name_size leaves out the terminator, unlike GetUserNameW's size above.
    if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use))
        found = platform_utf8({name, name_size});
    LocalFree(sid);
    return found;
}
