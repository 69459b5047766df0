// The exporter as a Windows service: installed to start with the system, running as the
// least account that serves the network (NT AUTHORITY\LocalService), with the flags it was
// installed with kept in its command line; removed again. On Linux the package's systemd unit
// runs it instead, and both refuse with the usage error.
#pragma once

#include <string>
#include <vector>

inline constexpr wchar_t kExporterServiceName[] = L"vora_license_exporter";
inline constexpr wchar_t kExporterServiceTitle[] = L"VORA License Exporter";
inline constexpr wchar_t kExporterEventSource[] = L"VORA License Exporter";

// The exit codes of --install-service FLAGS and --uninstall-service: 0 done, 1 failed (the
// message on stderr), 2 not on this platform.
int exporter_install_service(const std::vector<std::string>& service_args);
int exporter_uninstall_service();
