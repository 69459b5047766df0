/*
 * Starts this same executable again as a child with extra arguments and environment entries, and
 * gives back its exit code. The entries are set in our own process, inherited at the start and
 * then unset; standard output goes to NUL and standard error to a file. A child that outlives its
 * time is ended and counts as -1, as does one that never started.
 */
#include "tests/gui_harness/child_process.h"

#include "platform/environment.h"
#include "platform/self_path.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <string>

namespace {

// The handle a child inherits as its standard output or error; for output, NUL.
HANDLE inheritableFile(const std::string& path) {
    // TRUE marks the handle inheritable; without it the child could not use the handle named in
    // its startup data.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(platform_wide(path).c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Quoted for the child's command-line parser; the harness's words hold no quotes.
std::wstring commandLine(const std::vector<std::string>& args) {
    std::wstring line = L"\"" + platform_wide(platform_executable_path()) + L"\"";
    for (const std::string& a : args)
        line += L" \"" + platform_wide(a) + L"\"";
    return line;
}

int waitForChild(HANDLE process, int timeoutMs) {
    // A timeout of -1 becomes 0xFFFFFFFF, which is INFINITE.
    if (WaitForSingleObject(process, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        // TerminateProcess only begins the end; this wait lasts until the process is gone.
        WaitForSingleObject(process, INFINITE);
        return -1;
    }
    DWORD code = 1;
    return GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
}

} // namespace

// The child inherits our environment, so the entries are ours only while it starts.
int qzRunSelf(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& errPath, int timeoutMs) {
    for (const std::string& e : env) {
        // Split at the first '=', so a value may hold more of them: A=b=c sets A to b=c.
        const size_t eq = e.find('=');
        platform_set_env(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), true);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = inheritableFile("NUL");
    si.hStdError = inheritableFile(errPath);
    std::wstring line = commandLine(args);
    PROCESS_INFORMATION pi{};
    const bool started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    for (const std::string& e : env)
        platform_unset_env(e.substr(0, e.find('=')).c_str());
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    if (!started)
        return -1;
    CloseHandle(pi.hThread);
    const int code = waitForChild(pi.hProcess, timeoutMs);
    CloseHandle(pi.hProcess);
    return code;
}
