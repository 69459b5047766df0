// Which parts of the installer form exist: decided once, from the service's registration, its
// state and its license file, when the form is built.
#pragma once

#include "service/license_service.h"

#include <string>

struct InstallerSections {
    bool upgrade = false;         // the service is installed
    std::string installation_dir; // as shown: without its final separator
    bool restart_toggle = false;  // the service is running
    bool reregister_toggle = false;
    bool copy_license_toggle = false; // the installation's license file can be read
};

InstallerSections DecideInstallerSections(const std::string& serviceName = kLicenseServiceName);
