/*
 * Decides which optional parts of the installer form appear, from the service's registration and
 * state. Without a registered path the defaults are returned.
 */
#include "app/installer/installer_sections.h"

#include "app/installer/installer_paths.h"
#include "app/installer/installer_state.h"
#include "platform/path.h"
#include "service/service_control.h"

#include <fstream>

namespace {
constexpr int kRunning = 4;
}

InstallerSections DecideInstallerSections(const std::string& serviceName) {
    InstallerSections s;
    std::optional<std::string> path = ServiceGetBinaryPath(serviceName);
    if (!path)
        return s;
    s.upgrade = true;
    s.installation_dir = ShownInstallationDirectory(*path);
    s.restart_toggle = ServiceQueryState(serviceName) == kRunning;
    s.reregister_toggle = true;
    // Tested by opening the file, so a license that exists but cannot be read is not offered for
    // copying.
    s.copy_license_toggle =
        std::ifstream(platform_directory_of(*path) + kLicenseFileName, std::ios::binary).is_open();
    return s;
}
