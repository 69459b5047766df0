// The service page's control buttons: Install, Uninstall, Start and Stop.
#pragma once

#include "admin/audit/action_outcome.h"
#include "admin/texts/page_dialogs.h"
#include "service/license_service.h"

#include <string>

// What the page does after an action.
struct ServiceControlOutcome {
    bool refresh_status = false; // the action ran: show the service's status again
    bool just_started = false;   // the service has just been started (serviceJustStarted)
    // What became of the action; its audit record is written. Done with code 0 for a text
    // that names no action.
    ActionOutcome result;
};

// Runs the action named by the button's text, reports it in a message box and writes its audit
// record with the dialogs' face; any other text does nothing. Start and Stop first ask the
// service's state and end there when that fails.
ServiceControlOutcome RunServiceControl(const std::string& buttonText, const PageDialogs& dialogs,
                                        const std::string& service = kLicenseServiceName);
