#include "ravodu/run.h"

#include "platform/path.h"
#include "platform/self_path.h"
#include "platform/socket.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <cstdio>

namespace {

// A loopback datagram socket connected to itself: a byte sent on it makes it readable, which
// is how a control handler on another thread wakes the server's poll.
SOCKET stop_socket = INVALID_SOCKET;

bool open_stop_socket() {
    if (!platform_net_init())
        return false;
    SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof sa;
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (s != INVALID_SOCKET)
            closesocket(s);
        return false;
    }
    stop_socket = s;
    return true;
}

void request_stop() {
    char b = 1;
    send(stop_socket, &b, 1, 0);
}

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    request_stop();
    return TRUE;
}

std::function<int(const RunControl&)> service_body;
SERVICE_STATUS_HANDLE status_handle = nullptr;
SERVICE_STATUS status{};

void report(DWORD state, DWORD exit_code = 0) {
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = exit_code ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR;
    status.dwServiceSpecificExitCode = exit_code;
    bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
    status.dwWaitHint = pending ? 10000 : 0;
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
        report(SERVICE_STOP_PENDING);
        request_stop();
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// A service starts in the system directory; the server works in its own, as under systemd.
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
    int code =
        service_body(RunControl{static_cast<int>(stop_socket), report_running, report_stopping});
    report(SERVICE_STOPPED, static_cast<DWORD>(code));
}

} // namespace

int run_stoppable(const std::function<int(const RunControl&)>& serve) {
    if (!open_stop_socket()) {
        std::fputs("RAVODU.EXE: cannot open the stop socket\n", stderr);
        return 1;
    }
    service_body = serve;
    // An own-process service's name in the table is not looked at.
    wchar_t name[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{name, service_main}, {nullptr, nullptr}};
    if (StartServiceCtrlDispatcherW(table))
        return static_cast<int>(status.dwServiceSpecificExitCode);
    if (DWORD code = GetLastError(); code != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
        std::fprintf(stderr, "RAVODU.EXE: %s\n", platform_win32_error_text(code).c_str());
        return 1;
    }
    // Started from a console, not by the service manager.
    SetConsoleCtrlHandler(on_console_event, TRUE);
    return serve(RunControl{static_cast<int>(stop_socket), no_one_to_tell, no_one_to_tell});
}

long raise_open_file_limit() {
    return -1;
}
