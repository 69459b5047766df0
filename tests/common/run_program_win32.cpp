/*
 * Runs a program on Windows with both output streams going to a file in a fresh temporary folder,
 * then returns that text with its line ends turned to \n. The arguments are quoted one by one into
 * a single command line, since Windows passes a line and not a list.
 */
#include "run_program.h"

#include "file_text.h"
#include "platform/win32/wide.h"
#include "temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One argument quoted as CommandLineToArgvW and the C run-time split the line again.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: there each is doubled and one more escapes
        // the quote, so one backslash and a quote become three and the quote. Before another
        // character they stay as they are.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes are doubled, or the last would escape the closing quote.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

} // namespace

std::wstring Win32CommandLine(const std::vector<std::string>& argv) {
    std::wstring line;
    for (const auto& a : argv)
        line += (line.empty() ? L"" : L" ") + quoted(platform_wide(a));
    return line;
}

int RunProgram(const std::vector<std::string>& argv, std::string& output) {
    const fs::path folder = MakeTempFolder("vora-program-out");
    const fs::path out_path = folder / "output";
    // The handle must be inheritable, or the child could not write through it.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE out = CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring line = Win32CommandLine(argv);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = out;
    PROCESS_INFORMATION pi{};
    // Without a console of its own: Wine would start a console host for one, which takes the
    // handles and the folder over and outlives the program.
    DWORD status = static_cast<DWORD>(-1);
    std::wstring program = platform_wide(argv.at(0));
    std::replace(program.begin(), program.end(), L'/', L'\\');
    if (out != INVALID_HANDLE_VALUE &&
        CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &status);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // The file was opened without delete sharing, so this handle must be closed before the folder
    // can be removed.
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    output = ReadFile(out_path);
    for (size_t at = output.find("\r\n"); at != std::string::npos; at = output.find("\r\n", at))
        output.erase(at, 1);
    fs::remove_all(folder);
    return static_cast<int>(status);
}
