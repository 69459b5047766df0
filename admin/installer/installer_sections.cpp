/*
 * Derives the form's parts from the service's registered binary path; without a registration every
 * toggle stays off and the directory empty.
 */
#include "admin/installer/installer_sections.h"

#include "admin/installer/installer_paths.h"
#include "admin/installer/installer_state.h"
#include "platform/path.h"
#include "platform/whole_file.h"
#include "service/service_control.h"

InstallerSections DecideInstallerSections(const std::string& serviceName) {
    InstallerSections s;
    std::optional<std::string> path = ServiceGetBinaryPath(serviceName);
    if (!path)
        return s;
    s.upgrade = true;
    s.installation_dir = ShownInstallationDirectory(*path);
    s.restart_toggle = ServiceQueryState(serviceName) == kServiceStateRunning;
    s.reregister_toggle = true;
    // This directory still ends in its separator, unlike installation_dir, so the file name is
    // appended directly.
    s.copy_license_toggle =
        regular_file_mode(platform_directory_of(*path) + kLicenseFileName).has_value();
    return s;
}
