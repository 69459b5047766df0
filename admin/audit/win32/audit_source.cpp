#include "admin/audit/audit_source.h"

#include "admin/audit/audit_ids.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace {

const wchar_t kApplicationLog[] = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

std::wstring source_key() {
    return std::wstring(kApplicationLog) + kAuditEventSource;
}

bool failed(LSTATUS status) {
    if (status == ERROR_SUCCESS)
        return false;
    platform_set_win32_error(static_cast<unsigned long>(status));
    return true;
}

} // namespace

bool audit_register_source(const std::string& message_file) {
    HKEY key = nullptr;
    if (failed(RegCreateKeyExW(HKEY_LOCAL_MACHINE, source_key().c_str(), 0, nullptr, 0,
                               KEY_SET_VALUE, nullptr, &key, nullptr)))
        return false;
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    bool ok = !failed(RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&types), sizeof types));
    if (ok && !message_file.empty()) {
        const std::wstring file = platform_wide(message_file);
        ok = !failed(RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                                    reinterpret_cast<const BYTE*>(file.c_str()),
                                    static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t))));
    }
    RegCloseKey(key);
    return ok;
}

bool audit_unregister_source() {
    const LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, source_key().c_str());
    return status == ERROR_FILE_NOT_FOUND || !failed(status);
}
