// Upgrading the existing installation in place.
#pragma once

#include "admin/audit/action_outcome.h"
#include "admin/installer/installer_state.h"

#include <string>

// The result codes of an Upgrade.
enum UpgradeResult : int {
    kUpgradeDone = 1,
    kUpgradeNoService = -1,    // no service is installed: there is nothing to upgrade
    kUpgradeRelativePath = -2, // the service's path names no directory
    kUpgradeCannotEnter = -3,  // the service's directory cannot be entered
    kUpgradeNotExtracted = -4, // the new files could not all be written: nothing changed
    kUpgradeStopFailed = -5,   // the service did not stop for the restart
    kUpgradeStartFailed = -6,  // the service did not start again after it
};

// The "Upgrade" button: extracts into the service's directory; with restart the service is
// stopped before and started after, whatever the extraction gave. Writes the audit record (the
// service's directory as its target) and returns what became of it.
ActionOutcome UpgradeInstallation(const InstallerState& state, const PageDialogs& dialogs,
                                  bool restart);
