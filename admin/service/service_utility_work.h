// The service page's utility buttons: the service console, the event viewer and the server's
// log.
#pragma once

#include "admin/texts/page_dialogs.h"
#include "service/license_service.h"

#include <optional>
#include <string>
#include <vector>

// Opens what the button's text names and reports a failure in a message box; any other text
// does nothing. "Open RAVODU Log" opens a fresh copy of the log, "ravodu_log.txt" in the
// user's private temporary directory, so the viewer never holds the server's own file.
void RunServiceUtility(const std::string& buttonText, const PageDialogs& dialogs,
                       const std::string& service = kLicenseServiceName);

// The last lines of the service's log (LastLogLines), for a face that shows them itself; after
// the message "Open RAVODU Log" would show, nothing, when the service is not installed or its
// log cannot be read.
std::optional<std::vector<std::string>>
ServiceLogTail(const PageDialogs& dialogs, int maxLines,
               const std::string& service = kLicenseServiceName);
