// Upgrading the existing installation in place.
#pragma once

#include "admin/installer/installer_state.h"

#include <string>

// The "Upgrade" button: extracts into the service's directory; with restart the service is
// stopped before and started after, whatever the extraction gave.
void UpgradeInstallation(const InstallerState& state, const PageDialogs& dialogs, bool restart);
