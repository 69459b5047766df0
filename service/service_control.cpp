/*
 * Binds the public service calls to the shared algorithms by handing them the primitives table
 * from service_platform_ops() as first argument. Names, paths and modes go through unchecked and
 * results come back unchanged, so a new rule for an operation belongs in the algorithm, where
 * other back ends get it too. The console parameters and the logout question bypass that table and
 * choose their answer by platform at compile time.
 */
#include "service/service_control.h"

#include "service/service_algorithms.h"

#ifndef _WIN32
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"
#endif

ServiceInstallResult ServiceInstall(const std::string& name, const std::string& exeName) {
    return service_install(service_platform_ops(), name, exeName);
}

ServiceInstallResult ServiceInstallPath(const std::string& name, const std::string& binaryPath) {
    return service_install_path(service_platform_ops(), name, binaryPath);
}

ServiceUninstallResult ServiceUninstall(const std::string& name) {
    return service_uninstall(service_platform_ops(), name);
}

ServiceStartResult ServiceStart(const std::string& name, int argc, const char** argv) {
    return service_start(service_platform_ops(), name, argc, argv);
}

ServiceStopResult ServiceStop(const std::string& name) {
    return service_stop(service_platform_ops(), name);
}

ServiceStateResult ServiceQueryState(const std::string& name) {
    return service_query_state(service_platform_ops(), name);
}

std::optional<std::string> ServiceGetBinaryPath(const std::string& name) {
    return service_get_binary_path(service_platform_ops(), name);
}

ServiceChangeResult ServiceSetBinaryPath(const std::string& name, const std::string& binaryPath) {
    return service_set_binary_path(service_platform_ops(), name, binaryPath);
}

ServiceChangeResult ServiceSetStartType(const std::string& name, int mode) {
    return service_set_start_type(service_platform_ops(), name, mode);
}

ServiceStartTypeResult ServiceGetStartType(const std::string& name) {
    return service_get_start_type(service_platform_ops(), name);
}

int ServiceCanCreate() {
    return service_can_create(service_platform_ops());
}

int ServiceExists(const std::string& name) {
    return service_exists(service_platform_ops(), name);
}

int ServiceCanStart(const std::string& name) {
    return service_can_start(service_platform_ops(), name);
}

int ServiceCanStop(const std::string& name) {
    return service_can_stop(service_platform_ops(), name);
}

int ServiceCanConfigure(const std::string& name) {
    return service_can_configure(service_platform_ops(), name);
}

std::string ServiceConsoleParams(const std::string& name) {
#ifdef _WIN32
    (void)name;
    return {};
#else
    // An unrecognised VORA_SERVICE_MANAGER yields no value, and the text then names the system
    // manager instead of failing. With the user manager, "Vora License Manager" gives "--user
    // vora-license-manager.service".
    bool user = service_use_user_manager().value_or(false);
    return std::string(user ? "--user " : "--system ") + service_unit_name(name);
#endif
}

bool ServiceOutlivesLogout() {
#ifdef _WIN32
    // A Win32 service belongs to the service control manager and not to a logon session, so
    // nothing needs to be queried.
    return true;
#else
    return service_outlives_logout();
#endif
}
