#include "platform/launch.h"

#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <objbase.h>
#include <shellapi.h>

namespace {

// The processes platform_launch_child started, by id: the handle keeps the id from being reused
// before we have waited for it.
struct Children {
    std::mutex lock;
    std::map<int, HANDLE> handles;
};

Children& children() {
    static Children c;
    return c;
}

HANDLE take_child(int child) {
    Children& c = children();
    std::lock_guard<std::mutex> hold(c.lock);
    auto it = c.handles.find(child);
    if (it == c.handles.end())
        return nullptr;
    HANDLE h = it->second;
    c.handles.erase(it);
    return h;
}

HANDLE find_child(int child) {
    Children& c = children();
    std::lock_guard<std::mutex> hold(c.lock);
    auto it = c.handles.find(child);
    return it == c.handles.end() ? nullptr : it->second;
}

// CreateProcess's failures carry the same numbers as ShellExecute's results, but a few.
intptr_t result_of_win32(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_ENOUGH_MEMORY:
        return static_cast<intptr_t>(code);
    case ERROR_BAD_EXE_FORMAT:
        return kLaunchBadFormat;
    case ERROR_DIRECTORY:
        return kLaunchPathNotFound;
    default:
        return kLaunchNoAssociation;
    }
}

// A named program that is not there: 3 when its folder is missing too, else 2, as on POSIX
// (Wine's CreateProcess says 2 for both); 0 when it exists or is left to the PATH search.
intptr_t missing_program(const std::string& file) {
    size_t cut = file.find_last_of("\\/");
    if (cut == std::string::npos ||
        GetFileAttributesW(platform_wide(file).c_str()) != INVALID_FILE_ATTRIBUTES)
        return 0;
    DWORD folder = GetFileAttributesW(platform_wide(file.substr(0, cut)).c_str());
    bool folder_there = folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY);
    platform_set_win32_error(folder_there ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return folder_there ? kLaunchFileNotFound : kLaunchPathNotFound;
}

// The file quoted as the program's first word, so a blank in its path cannot start another
// program; the parameters follow as given.
std::wstring command_line(const std::string& file, const std::string& params) {
    std::wstring line = L"\"" + platform_wide(file) + L"\"";
    if (!params.empty())
        line += L" " + platform_wide(params);
    return line;
}

} // namespace

intptr_t platform_launch(const std::string& file, const std::string& params, const std::string& dir,
                         LaunchShow show) {
    // Some shell extensions need COM; a thread that already has it keeps its own model.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring wfile = platform_wide(file);
    std::wstring wparams = platform_wide(params);
    std::wstring wdir = platform_wide(dir);
    HINSTANCE h =
        ShellExecuteW(nullptr, L"open", wfile.c_str(), wparams.empty() ? nullptr : wparams.c_str(),
                      wdir.empty() ? nullptr : wdir.c_str(),
                      show == LaunchShow::Hidden ? SW_HIDE : SW_SHOWNORMAL);
    if (SUCCEEDED(com))
        CoUninitialize();
    auto result = reinterpret_cast<intptr_t>(h);
    if (platform_launched(result))
        return kLaunchOk;
    platform_set_win32_error();
    return result;
}

intptr_t platform_launch_child(const std::string& file, const std::string& params,
                               const std::string& dir, LaunchShow show, int* child) {
    if (intptr_t missing = missing_program(file))
        return missing;
    std::wstring line = command_line(file, params);
    std::wstring wdir = platform_wide(dir);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD flags = CREATE_NEW_PROCESS_GROUP | (show == LaunchShow::Hidden ? CREATE_NO_WINDOW : 0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        wdir.empty() ? nullptr : wdir.c_str(), &si, &pi)) {
        DWORD code = GetLastError();
        platform_set_win32_error(code);
        return result_of_win32(code);
    }
    CloseHandle(pi.hThread);
    int id = static_cast<int>(pi.dwProcessId);
    {
        Children& c = children();
        std::lock_guard<std::mutex> hold(c.lock);
        c.handles[id] = pi.hProcess;
    }
    *child = id;
    return kLaunchOk;
}

bool platform_wait_child(int child, std::chrono::milliseconds timeout) {
    HANDLE h = find_child(child);
    if (!h)
        return true; // no longer ours to wait for
    DWORD ms = timeout.count() < 0 ? 0 : static_cast<DWORD>(timeout.count());
    if (WaitForSingleObject(h, ms) == WAIT_TIMEOUT)
        return false;
    CloseHandle(take_child(child));
    return true;
}

void platform_end_child(int child) {
    HANDLE h = take_child(child);
    if (!h)
        return;
    TerminateProcess(h, 1);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}
