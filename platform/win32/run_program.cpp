/*
 * Runs other programs as child processes with redirected input and output, a time limit and their
 * output read back. platform_start_program opens the handles, creates the process and stores
 * process, job and capture file as integers in ProgramChild, which owns them from then on.
 * platform_wait_program and platform_end_program both finish in reaped, which fills the result,
 * closes those handles and resets the struct. A process of 0 therefore means nothing is left to
 * wait for, and later calls on that child do nothing.
 */
#include "platform/run_program.h"

#include "platform/child_environment.h"
#include "platform/self_path.h"
#include "platform/temp_dir.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace {

using Clock = std::chrono::steady_clock;

// One argument quoted as CommandLineToArgvW and the C run-time split the line again.
std::wstring quoted(const std::wstring& arg) {
    // An empty argument needs its quotes too, or it would vanish from the line and shift the ones
    // after it.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    // Backslashes are held back, because how many to write depends on the character after them.
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1, the last one escaping the quote: one
        // backslash and a quote come out as three backslashes and the quote. Before other
        // characters they stay as they are.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Backslashes at the end are doubled, so that they do not escape the closing quote: `C:\my
    // dir\` becomes `"C:\my dir\\"`.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// The program's path with backslashes. The build names its programs by paths without a
// drive: they lie on the drive of this program, wherever its working directory is now.
// Empty for a bare name, which CreateProcessW looks up in PATH itself.
std::wstring program_path(const std::string& name) {
    if (name.find_first_of("\\/") == std::string::npos)
        return std::wstring();
    std::wstring program = platform_wide(name);
    std::replace(program.begin(), program.end(), L'/', L'\\');
    const std::wstring self = platform_wide(platform_executable_path());
    // With this program at `D:\bin\x.exe`, `/tools/cc.exe` becomes `D:\tools\cc.exe`. A path
    // starting with two backslashes names a share and gets no drive; relative paths are left alone
    // as well.
    if (program.starts_with(L"\\") && !program.starts_with(L"\\\\") && self.size() > 2 &&
        self[1] == L':')
        program.insert(0, self.substr(0, 2));
    return program;
}

// The child's environment as CreateProcessW takes it: NUL-ended entries and one more NUL.
std::wstring environment_block(const ProgramRun& run) {
    std::vector<std::string> ours;
    wchar_t* all = GetEnvironmentStringsW();
    // The entries lie one after another, each ended by a NUL, and an empty entry ends the list.
    for (const wchar_t* e = all; e != nullptr && *e != L'\0'; e += wcslen(e) + 1)
        ours.push_back(platform_utf8(e));
    FreeEnvironmentStringsW(all);
    std::wstring block;
    for (const std::string& e : child_environment(ours, run.env, run.unset_prefixes))
        block.append(platform_wide(e)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// Opens a file or device with a handle the child can inherit; with the default security attributes
// the child could not use it as a standard handle.
HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &sa, disposition, flags, nullptr);
}

// A file of our own that both of us write through one handle, deleted once it is closed.
HANDLE capture_file() {
    // The process id keeps running programs apart, and the atomic counter keeps apart the threads
    // and runs of this one.
    static std::atomic<unsigned> made{0};
    const std::wstring path = platform_wide(platform_temp_dir()) + L"vora-program-output-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++made);
    return inheritable(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
}

HANDLE file_for_writing(const std::string& path) {
    return inheritable(platform_wide(path), GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
}

// The handles a child is started with, ours to close once it has them.
struct StartHandles {
    // INVALID_HANDLE_VALUE marks a handle that was not opened. out_file and err_file may hold the
    // same handle, and capture goes on to the ProgramChild after a successful start.
    HANDLE input = INVALID_HANDLE_VALUE, capture = INVALID_HANDLE_VALUE;
    HANDLE out_file = INVALID_HANDLE_VALUE, err_file = INVALID_HANDLE_VALUE;
    HANDLE discard = INVALID_HANDLE_VALUE;
};

// Chooses the handle for one output stream. `file` is used only for ProgramSink::File, and an
// inherited handle stays this program's own, so it must not be put into StartHandles, where it
// would be closed.
HANDLE sink_handle(ProgramSink sink, HANDLE file, StartHandles* h, DWORD std_handle) {
    switch (sink) {
    case ProgramSink::Capture:
        return h->capture;
    case ProgramSink::Discard:
        // NUL is opened on first need and then shared when both streams are discarded.
        if (h->discard == INVALID_HANDLE_VALUE)
            h->discard = inheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        return h->discard;
    case ProgramSink::Inherit:
        return GetStdHandle(std_handle);
    case ProgramSink::File:
        break;
    }
    return file;
}

// A job that ends the child and every process it starts when it is closed, so that a child
// cannot outlive this program however it ends.
HANDLE kill_on_close_job() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

std::string read_capture(HANDLE file) {
    std::string text;
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return text;
    // The child wrote through this same open file, so the shared position stands after its output
    // and has to go back to the start.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(file, buf, sizeof buf, &got, nullptr) && got > 0)
        text.append(buf, got);
    // Line ends become a plain "\n". The search goes on from the place of the erased character, so
    // "\r\r\n" loses one "\r" and keeps the other.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

HANDLE as_handle(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// Both values occur for "no handle": CreateFileW fails with INVALID_HANDLE_VALUE, while a missing
// job is null.
void close_if_open(HANDLE h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

// Call this only once the process has ended, or the exit code is not final. The capture is read
// before its handle is closed, since closing deletes the file; closing the job ends whatever the
// child started that still runs. The reset at the end keeps the handles from being closed twice.
void reaped(ProgramChild* child, ProgramResult* result) {
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(as_handle(child->process), &code);
    result->ended = true;
    result->exit_status = static_cast<int>(code);
    result->output = read_capture(as_handle(child->capture));
    close_if_open(as_handle(child->capture));
    CloseHandle(as_handle(child->process));
    close_if_open(as_handle(child->group));
    *child = ProgramChild{};
}

// Closes this program's copies after CreateProcessW, whether it succeeded or not. A file shared by
// both streams is closed once, and the capture is left to the caller.
void close_start_handles(const StartHandles& h) {
    close_if_open(h.input);
    close_if_open(h.discard);
    if (h.err_file != h.out_file)
        close_if_open(h.err_file);
    close_if_open(h.out_file);
}

} // namespace

// Joins the arguments with blanks, each quoted by itself: `cc` and `a b` give `cc "a b"`.
std::wstring platform_command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    for (const auto& a : argv)
        line += (line.empty() ? L"" : L" ") + quoted(platform_wide(a));
    return line;
}

// On false, result->error holds the Win32 code and `child` is untouched. On true, `child` owns
// open handles until it is waited for or ended.
bool platform_start_program(const ProgramRun& run, ProgramChild* child, ProgramResult* result) {
    *result = ProgramResult{};
    if (run.argv.empty()) {
        result->error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    StartHandles h;
    if (run.out == ProgramSink::Capture || run.err == ProgramSink::Capture)
        h.capture = capture_file();
    h.input = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (run.out == ProgramSink::File)
        h.out_file = file_for_writing(run.out_path);
    // When both paths are the same text, one handle serves both streams: they share a file
    // position and do not write over each other, and the file is not created twice.
    if (run.err == ProgramSink::File)
        h.err_file = run.out == ProgramSink::File && run.err_path == run.out_path
                         ? h.out_file
                         : file_for_writing(run.err_path);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = h.input;
    si.hStdOutput = sink_handle(run.out, h.out_file, &h, STD_OUTPUT_HANDLE);
    si.hStdError = sink_handle(run.err, h.err_file, &h, STD_ERROR_HANDLE);
    // Kept in a variable because CreateProcessW wants a command line it may write to.
    std::wstring line = platform_command_line(run.argv);
    std::wstring program = program_path(run.argv[0]);
    std::wstring env = environment_block(run);
    std::wstring dir = platform_wide(run.dir);
    PROCESS_INFORMATION pi{};
    // Without a console of its own: Wine would start a console host for one, which takes the
    // handles over and outlives the program. Suspended until it is in its job, so not even its
    // first steps run outside it.
    const bool started =
        CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr,
                       TRUE, DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                       env.data(), dir.empty() ? nullptr : dir.c_str(), &si, &pi);
    // The error is read before the handles are closed, as those calls may replace it.
    result->error = started ? 0 : static_cast<int>(GetLastError());
    close_start_handles(h);
    if (!started) {
        close_if_open(h.capture);
        return false;
    }
    HANDLE job = kill_on_close_job();
    // Without a job the child still runs, but ending it later reaches only the process itself and
    // not those it started.
    if (job != nullptr && !AssignProcessToJobObject(job, pi.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    *child = ProgramChild{};
    child->pid = static_cast<long>(pi.dwProcessId);
    child->process = reinterpret_cast<intptr_t>(pi.hProcess);
    child->group = reinterpret_cast<intptr_t>(job);
    child->capture = reinterpret_cast<intptr_t>(h.capture);
    // A timeout of zero or less means no deadline, stored as the largest time point.
    child->deadline =
        run.timeout.count() > 0 ? Clock::now() + run.timeout : Clock::time_point::max();
    result->started = true;
    return true;
}

// Waits until the child ends, `limit` passes or the deadline comes, whichever is first. A negative
// limit leaves only the deadline. If only the limit has passed, the child keeps running and can be
// waited for again.
void platform_wait_program(ProgramChild* child, std::chrono::milliseconds limit,
                           ProgramResult* result) {
    if (child->process == 0)
        return;
    const auto now = Clock::now();
    // With a limit of 500 ms and a deadline 200 ms away, the wait lasts 200 ms.
    const auto until =
        limit.count() < 0 || now + limit > child->deadline ? child->deadline : now + limit;
    DWORD ms = INFINITE;
    // A deadline already past gives a negative difference, which as a DWORD would be a wait of
    // weeks; it is raised to 0.
    if (until != Clock::time_point::max())
        ms = static_cast<DWORD>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()));
    if (WaitForSingleObject(as_handle(child->process), ms) == WAIT_OBJECT_0) {
        reaped(child, result);
        return;
    }
    if (Clock::now() >= child->deadline) {
        platform_end_program(child, result);
        result->timed_out = true;
    }
}

// A wait of zero only looks at the state: an ended child is reported as not running but still has
// to be reaped.
bool platform_program_running(const ProgramChild& child) {
    return child.process != 0 && WaitForSingleObject(as_handle(child.process), 0) == WAIT_TIMEOUT;
}

// A child without a console has no signal to end on: it is ended at once.
void platform_ask_program_to_end(const ProgramChild& child) {
    // This ends the process but not its job, and does not reap it: the handles stay open for a
    // later wait.
    if (child.process != 0)
        TerminateProcess(as_handle(child.process), 1);
}

// Ends the job with everything in it, then the process itself in case it has no job. Termination
// is only requested by these calls, so the wait must come before reaped reads the exit code.
void platform_end_program(ProgramChild* child, ProgramResult* result) {
    if (child->process == 0)
        return;
    if (child->group != 0)
        TerminateJobObject(as_handle(child->group), 1);
    TerminateProcess(as_handle(child->process), 1);
    WaitForSingleObject(as_handle(child->process), INFINITE);
    reaped(child, result);
}

// The limit of -1 leaves the run's own timeout as the only bound on the wait.
ProgramResult platform_run_program(const ProgramRun& run) {
    ProgramChild child;
    ProgramResult result;
    if (platform_start_program(run, &child, &result))
        platform_wait_program(&child, std::chrono::milliseconds(-1), &result);
    return result;
}
