/*
 * Registers the exporter with the service control manager and removes it again. Installing builds
 * a command line from the program's own path and the given flags, creates an auto-start service
 * with it and then registers the event source; it does not start the service. Removing stops the
 * service, deletes it and only then drops the event source. A step that fails ends the run with a
 * message and exit code 1.
 */
#include "exporter/service_install.h"

#include "platform/run_program.h"
#include "platform/self_path.h"
#include "platform/win32/event_log.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace {

int failed(const char* what) {
    std::cerr << "vora_license_exporter: " << what << ": "
              << platform_win32_error_text(GetLastError()) << "\n";
    return 1;
}

// Closes the handle on every return path; the null handle of a failed open is skipped.
struct Handle {
    SC_HANDLE h;
    ~Handle() {
        if (h)
            CloseServiceHandle(h);
    }
};

// Asks a running service to stop and waits until it has, within its own wait hint or 30 s.
bool stop_and_wait(SC_HANDLE service) {
    SERVICE_STATUS status{};
    // A service that is not running counts as already stopped.
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status) &&
        GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace

int exporter_install_service(const std::vector<std::string>& service_args) {
    // The program's path must come first, as the service control manager starts the service from
    // this one command line.
    std::vector<std::string> argv{platform_executable_path()};
    argv.insert(argv.end(), service_args.begin(), service_args.end());
    const std::wstring command = platform_command_line(argv);
    Handle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE)};
    if (!manager.h)
        return failed("cannot open the service control manager");
    // Creation fails if a service of this name exists, so changing the flags this way needs an
    // uninstall first. SERVICE_CHANGE_CONFIG is the one right asked for, because setting the
    // description needs it.
    Handle service{CreateServiceW(
        manager.h, kExporterServiceName, kExporterServiceTitle, SERVICE_CHANGE_CONFIG,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(),
        nullptr, nullptr, nullptr, L"NT AUTHORITY\\LocalService", nullptr)};
    if (!service.h)
        return failed("cannot install the service");
    // An array rather than a literal, since the description field points to non-const text.
    wchar_t text[] = L"Serves the state of VORA license servers to Prometheus.";
    SERVICE_DESCRIPTIONW description{text};
    ChangeServiceConfig2W(service.h, SERVICE_CONFIG_DESCRIPTION, &description);
    if (!platform_register_event_source(kExporterEventSource))
        return failed("cannot register the event source");
    std::cerr << "vora_license_exporter: installed the service vora_license_exporter: "
              << platform_utf8(command) << "\n";
    return 0;
}

int exporter_uninstall_service() {
    Handle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
    if (!manager.h)
        return failed("cannot open the service control manager");
    // The three rights serve the later calls: ControlService, QueryServiceStatus and
    // DeleteService.
    Handle service{OpenServiceW(manager.h, kExporterServiceName,
                                SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE)};
    if (!service.h)
        return failed("cannot open the service vora_license_exporter");
    if (!stop_and_wait(service.h))
        return failed("cannot stop the service");
    if (!DeleteService(service.h))
        return failed("cannot remove the service");
    platform_unregister_event_source(kExporterEventSource);
    std::cerr << "vora_license_exporter: removed the service vora_license_exporter\n";
    return 0;
}
