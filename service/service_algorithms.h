// The service operations written once over the primitives of a service manager, with the
// results of service_control.h.
#pragma once

#include "service/service_control.h"
#include "service/service_ops.h"

#include <optional>
#include <string>

// The polling step of the start and stop waits, and the bound of the stop wait.
constexpr uint32_t service_poll_ms = 250;
constexpr uint32_t service_stop_limit_ms = 30000;

ServiceInstallResult service_install(const ServiceOps& ops, const std::string& name,
                                     const std::string& exe_name);
ServiceInstallResult service_install_path(const ServiceOps& ops, const std::string& name,
                                          const std::string& binary_path);
ServiceUninstallResult service_uninstall(const ServiceOps& ops, const std::string& name);
ServiceStartResult service_start(const ServiceOps& ops, const std::string& name, int argc,
                                 const char** argv);
ServiceStopResult service_stop(const ServiceOps& ops, const std::string& name);
ServiceStateResult service_query_state(const ServiceOps& ops, const std::string& name);
std::optional<std::string> service_get_binary_path(const ServiceOps& ops, const std::string& name);
ServiceChangeResult service_set_binary_path(const ServiceOps& ops, const std::string& name,
                                            const std::string& binary_path);
ServiceChangeResult service_set_start_type(const ServiceOps& ops, const std::string& name,
                                           int mode);
ServiceStartTypeResult service_get_start_type(const ServiceOps& ops, const std::string& name);
int service_can_create(const ServiceOps& ops);
int service_exists(const ServiceOps& ops, const std::string& name);
int service_can_start(const ServiceOps& ops, const std::string& name);
int service_can_stop(const ServiceOps& ops, const std::string& name);
int service_can_configure(const ServiceOps& ops, const std::string& name);

// Where the package keeps the license service's installation: its license file and log, and
// the server (a link to the packaged one, or what the installer upgraded it to).
inline constexpr char kPackagedServiceDir[] = "/var/lib/vora-license-manager";

// The directory the service is installed in by executable name, ending in a separator: the
// program's own, except that a program under /usr (the package's, in folders dpkg owns and
// replaces on upgrade) installs it in state_dir once exe_name lies there.
std::string service_install_dir(const std::string& program_dir, const std::string& state_dir,
                                const std::string& exe_name);

// The binary path that installing with exe_name registers: exe_name in the install directory
// of the running executable (kPackagedServiceDir), or the executable's path itself when
// exe_name is empty. Empty, with the last error set, when the executable's path cannot be read.
std::string service_binary_path_for(const std::string& exe_name);
