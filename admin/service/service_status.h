// The service page's status display, as lines for its list.
#pragma once

#include "service/license_service.h"

#include <string>
#include <vector>

// The word the display shows for a state of ServiceQueryState; any other value gives
// "NOT FOUND--" with the text of the thread's last error.
std::string ServiceStateWord(int state);

// A registered binary path split at its last separator: the directory before it and the
// executable's name after it. A path without a separator is all name.
struct InstalledPath {
    std::string directory;
    std::string executable;
};
InstalledPath SplitInstalledPath(const std::string& binaryPath);

// "SERVICE STATUS" and the state, then where the service is installed when it is.
std::vector<std::string> ServiceStatusLines(const std::string& service = kLicenseServiceName);
