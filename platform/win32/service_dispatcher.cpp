/*
 * Runs one serve function either under the service control manager or from a console.
 * platform_run_service_or_console stores the function and the stop socket in file-scope variables,
 * then tries the dispatcher, which calls service_main; if no service manager is there, it calls
 * serve directly. Either way a stop request only wakes the stop socket, and serve has to notice
 * that and return.
 */
#include "platform/win32/service_dispatcher.h"

#include "platform/path.h"
#include "platform/self_path.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wake_socket.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <cstdio>

namespace {

int stop_socket = -1;
// Held here because service_main has a fixed signature and no parameter for it; it must be set
// before the dispatcher starts.
std::function<int(const RunControl&)> service_body;
DWORD stop_hint_ms = 10000;
SERVICE_STATUS_HANDLE status_handle = nullptr;
SERVICE_STATUS status{};

void request_stop() {
    platform_wake(stop_socket);
}

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    request_stop();
    return TRUE;
}

// Tells the service manager the new state. Stop and shutdown are accepted only while running.
void report(DWORD state, DWORD exit_code = 0) {
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    // A code other than 0 travels as a service-specific one: for 3, the manager sees
    // ERROR_SERVICE_SPECIFIC_ERROR with 3 beside it.
    status.dwWin32ExitCode = exit_code ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR;
    status.dwServiceSpecificExitCode = exit_code;
    bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    // The checkpoint must rise with each pending report to show progress, and goes back to 0 in a
    // settled state.
    status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
    status.dwWaitHint = pending ? stop_hint_ms : 0;
    SetServiceStatus(status_handle, &status);
}

void report_running() {
    report(SERVICE_RUNNING);
}

void report_stopping() {
    report(SERVICE_STOP_PENDING);
}

void no_one_to_tell() {}

DWORD WINAPI on_service_control(DWORD control, DWORD, void*, void*) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        // Reported before the wake, so that the manager allows the stop its wait hint while serve
        // is still finishing.
        report(SERVICE_STOP_PENDING);
        request_stop();
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// A service starts in the system directory; the program works in its own, as under systemd.
void enter_own_directory() {
    std::string exe = platform_executable_path();
    size_t cut = exe.rfind(platform_separator);
    if (cut != std::string::npos)
        SetCurrentDirectoryW(platform_wide(exe.substr(0, cut + 1)).c_str());
}

void WINAPI service_main(DWORD, LPWSTR* argv) {
    status_handle =
        RegisterServiceCtrlHandlerExW(argv && argv[0] ? argv[0] : L"", on_service_control, nullptr);
    if (!status_handle)
        return;
    report(SERVICE_START_PENDING);
    enter_own_directory();
    int code = service_body(RunControl{stop_socket, report_running, report_stopping, true});
    // This must be the last report: once stopped, the process may be ended at any time.
    report(SERVICE_STOPPED, static_cast<DWORD>(code));
}

} // namespace

int platform_run_service_or_console(const char* program, unsigned stop_wait_ms,
                                    const std::function<int(const RunControl&)>& serve) {
    stop_socket = platform_wake_socket();
    if (stop_socket < 0) {
        std::fprintf(stderr, "%s: cannot open the stop socket\n", program);
        return 1;
    }
    service_body = serve;
    stop_hint_ms = stop_wait_ms;
    // An own-process service's name in the table is not looked at.
    wchar_t name[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{name, service_main}, {nullptr, nullptr}};
    // Returns only after the service has stopped, so `status` then holds the exit code from
    // service_main's last report.
    if (StartServiceCtrlDispatcherW(table))
        return static_cast<int>(status.dwServiceSpecificExitCode);
    if (DWORD code = GetLastError(); code != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
        std::fprintf(stderr, "%s: %s\n", program, platform_win32_error_text(code).c_str());
        return 1;
    }
    // Started from a console, not by the service manager.
    SetConsoleCtrlHandler(on_console_event, TRUE);
    return serve(RunControl{stop_socket, no_one_to_tell, no_one_to_tell, false});
}
