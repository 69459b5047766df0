/*
 * Registers an event source in the registry, removes it again and writes single events under its
 * name. Registration and removal build the same key path through source_key, so both act on the
 * same entry. Reporting opens and closes its own log handle each time and keeps no state between
 * calls.
 */
#include "platform/win32/event_log.h"

#include "platform/win32/event_user.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace {

std::wstring source_key(const std::wstring& source) {
    return L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source;
}

// Registry calls return their status instead of setting the last error, so it is recorded here.
// True means failure, hence the negations in the callers.
bool failed(LSTATUS status) {
    if (status == ERROR_SUCCESS)
        return false;
    platform_set_win32_error(static_cast<unsigned long>(status));
    return true;
}

WORD win32_type(EventType type) {
    switch (type) {
    case EventType::Information:
        return EVENTLOG_INFORMATION_TYPE;
    case EventType::Warning:
        return EVENTLOG_WARNING_TYPE;
    default:
        return EVENTLOG_ERROR_TYPE;
    }
}

} // namespace

bool platform_register_event_source(const std::wstring& source, const std::wstring& message_file) {
    HKEY key = nullptr;
    if (failed(RegCreateKeyExW(HKEY_LOCAL_MACHINE, source_key(source).c_str(), 0, nullptr, 0,
                               KEY_SET_VALUE, nullptr, &key, nullptr)))
        return false;
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    bool ok = !failed(RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&types), sizeof types));
    // The size is in bytes and includes the terminating null: "a.dll" is 6 wide characters, 12
    // bytes on Windows.
    if (ok && !message_file.empty())
        ok = !failed(
            RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                           reinterpret_cast<const BYTE*>(message_file.c_str()),
                           static_cast<DWORD>((message_file.size() + 1) * sizeof(wchar_t))));
    RegCloseKey(key);
    return ok;
}

bool platform_unregister_event_source(const std::wstring& source) {
    const LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, source_key(source).c_str());
    // A missing key counts as removed and is tested first, so it never reaches failed() and the
    // last error.
    return status == ERROR_FILE_NOT_FOUND || !failed(status);
}

bool platform_report_event(const std::wstring& source, EventType type, unsigned long id,
                           const std::vector<std::string>& strings) {
    HANDLE log = RegisterEventSourceW(nullptr, source.c_str());
    if (!log)
        return false;
    std::vector<std::wstring> wide;
    for (const std::string& s : strings)
        wide.push_back(platform_wide(s));
    // Pointers are collected only once wide is complete: growing it could move the strings and
    // leave earlier pointers dangling.
    std::vector<LPCWSTR> pointers;
    for (const std::wstring& s : wide)
        pointers.push_back(s.c_str());
    std::vector<unsigned char> sid = process_user_sid();
    const BOOL ok = ReportEventW(log, win32_type(type), 0, id, sid.empty() ? nullptr : sid.data(),
                                 static_cast<WORD>(pointers.size()), 0, pointers.data(), nullptr);
    DeregisterEventSource(log);
    return ok != FALSE;
}
