// The service page's utility buttons: the service console, the event viewer and the server's
// log.
#pragma once

#include "admin/texts/page_dialogs.h"
#include "service/license_service.h"

#include <string>

// Opens what the button's text names and reports a failure in a message box; any other text
// does nothing. "Open RAVODU Log" opens a fresh copy of the log, "ravodu_log.txt" in the
// user's private temporary directory, so the viewer never holds the server's own file.
void RunServiceUtility(const std::string& buttonText, const PageDialogs& dialogs,
                       const std::string& service = kLicenseServiceName);
