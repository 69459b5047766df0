// Creating a new installation in a typed directory.
#pragma once

#include "admin/installer/installer_state.h"

#include <optional>
#include <string>

// The "Install" button. Without a service it creates one for the new directory's RAVODU.EXE;
// with one it can copy the installation's license file first and re-point the service after;
// when that license cannot be copied, nothing is installed and the service is left as it was.
void InstallNewCopy(const InstallerState& state, const PageDialogs& dialogs,
                    const std::optional<std::string>& typed, bool copyLicense, bool reregister);
