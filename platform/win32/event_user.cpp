/*
 * Gets the SID of the process's user from its access token, and turns SID bytes into text. The
 * bytes come back as a self-contained copy, so they outlive the token and its buffer.
 */
#include "platform/win32/event_user.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <sddl.h>

std::vector<unsigned char> process_user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // Called without a buffer, this fails but stores the needed size.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::vector<unsigned char> sid;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        const auto* bytes = static_cast<const unsigned char*>(user);
        // User.Sid points into buffer, which ends with this function.
        sid.assign(bytes, bytes + GetLengthSid(user));
    }
    CloseHandle(token);
    return sid;
}

std::string sid_text(const void* sid) {
    LPWSTR text = nullptr;
    if (!sid || !IsValidSid(const_cast<void*>(sid)) ||
        !ConvertSidToStringSidW(const_cast<void*>(sid), &text))
        return "";
    std::string s = platform_utf8(text);
    LocalFree(text);
    return s;
}
