/*
 * Implements the service operations as thin wrappers over the Win32 service functions and hands
 * them out as one table. Handles pass through as ServiceHandle and are cast back to SC_HANDLE at
 * each call. A failing call records its Win32 error at once, before another call can replace it,
 * and returns null or false. Reading a configuration takes two steps: probe_config gives the size
 * that query_config then needs.
 */
#include "service/backend.h"

#include "service/win32_service_path.h"

#include "platform/last_error.h"
#include "platform/win32/system_error.h"

#include <windows.h>

#include <vector>

namespace {

bool fail_last() {
    platform_set_win32_error();
    return false;
}

SC_HANDLE sc(ServiceHandle h) {
    return static_cast<SC_HANDLE>(h);
}

ServiceHandle checked(SC_HANDLE h) {
    if (!h)
        fail_last();
    return h;
}

ServiceHandle open_manager(void*, uint32_t rights) {
    return checked(OpenSCManagerA(nullptr, nullptr, rights));
}

ServiceHandle open_service(void*, ServiceHandle manager, const std::string& name, uint32_t rights) {
    return checked(OpenServiceA(sc(manager), name.c_str(), rights));
}

ServiceHandle create_service(void*, ServiceHandle manager, const std::string& name,
                             const std::string& binary_path, CreateResult* result) {
    // The service name doubles as the display name, and the path is stored quoted so that blanks
    // do not split it. The null account makes the service run as LocalSystem.
    SC_HANDLE h = CreateServiceA(sc(manager), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                 SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                 SERVICE_ERROR_NORMAL, win32_quoted_command(binary_path).c_str(),
                                 nullptr, nullptr, nullptr, nullptr, nullptr);
    if (h) {
        *result = CreateResult::created;
        return h;
    }
    DWORD code = GetLastError(); // before anything else can change it
    platform_set_win32_error(code);
    // The second code means that the display name is already in use; both are reported as exists,
    // so a caller can tell a name conflict from other failures.
    bool exists = code == ERROR_SERVICE_EXISTS || code == ERROR_DUPLICATE_SERVICE_NAME;
    *result = exists ? CreateResult::exists : CreateResult::failed;
    return nullptr;
}

bool delete_service(void*, ServiceHandle service) {
    return DeleteService(sc(service)) || fail_last();
}

bool query_status(void*, ServiceHandle service, ServiceStatus* status) {
    SERVICE_STATUS_PROCESS s{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(sc(service), SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&s),
                              sizeof s, &needed))
        return fail_last();
    status->state = s.dwCurrentState;
    status->checkpoint = s.dwCheckPoint;
    status->wait_hint_ms = s.dwWaitHint;
    return true;
}

bool start(void*, ServiceHandle service, int argc, const char** argv) {
    return StartServiceA(sc(service), static_cast<DWORD>(argc), argv) || fail_last();
}

bool send_stop(void*, ServiceHandle service) {
    SERVICE_STATUS s{};
    // A successful call means the stop request was delivered, not that the service has stopped;
    // query_status shows the progress.
    return ControlService(sc(service), SERVICE_CONTROL_STOP, &s) || fail_last();
}

bool probe_config(void*, ServiceHandle service, size_t* size) {
    DWORD needed = 0;
    // With no buffer the call is expected to fail with ERROR_INSUFFICIENT_BUFFER, and it then
    // leaves the required byte count in needed.
    if (QueryServiceConfigA(sc(service), nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return fail_last();
    *size = needed;
    return true;
}

bool query_config(void*, ServiceHandle service, size_t size, ServiceConfig* config) {
    // The strings lie behind the structure in the same block, so size exceeds one structure. A
    // vector of structures gives the right alignment, and the added element rounds up: with
    // 64-byte structures, 300 bytes give 300 / 64 + 1 = 5 elements, or 320 bytes.
    std::vector<QUERY_SERVICE_CONFIGA> buffer(size / sizeof(QUERY_SERVICE_CONFIGA) + 1);
    DWORD needed = 0;
    if (!QueryServiceConfigA(sc(service), buffer.data(), static_cast<DWORD>(size), &needed))
        return fail_last();
    const QUERY_SERVICE_CONFIGA& c = buffer[0];
    // The pointer leads into buffer, so the path is copied out as a string before buffer is freed.
    config->binary_path = win32_unquoted_command(c.lpBinaryPathName ? c.lpBinaryPathName : "");
    config->start_type = c.dwStartType;
    return true;
}

bool change_config(void*, ServiceHandle service, const ServiceConfigChange& change) {
    // SERVICE_NO_CHANGE and null pointers leave a setting as it is, so a change without a start
    // type or path keeps the present one.
    DWORD start_type = change.start_type ? *change.start_type : SERVICE_NO_CHANGE;
    // This string must live until the call below returns, since path points into it.
    std::string command = change.binary_path ? win32_quoted_command(*change.binary_path) : "";
    const char* path = change.binary_path ? command.c_str() : nullptr;
    return ChangeServiceConfigA(sc(service), SERVICE_NO_CHANGE, start_type, SERVICE_NO_CHANGE, path,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ||
           fail_last();
}

void close_handle(void*, ServiceHandle handle) {
    CloseServiceHandle(sc(handle));
}

void sleep_ms(void*, uint32_t ms) {
    Sleep(ms);
}

uint32_t tick_ms(void*) {
    // The count wraps to zero after about 49.7 days, so intervals must be taken by unsigned
    // subtraction: from 4294967290 to 5 is 11 ms.
    return GetTickCount();
}

} // namespace

const ServiceOps& service_platform_ops() {
    // The entries are matched by position, so their order must follow the fields of ServiceOps.
    static const ServiceOps ops{nullptr,        open_manager, open_service,  create_service,
                                delete_service, query_status, start,         send_stop,
                                probe_config,   query_config, change_config, close_handle,
                                sleep_ms,       tick_ms};
    return ops;
}
