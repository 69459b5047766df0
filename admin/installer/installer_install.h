// Creating a new installation in a typed directory.
#pragma once

#include "admin/audit/action_outcome.h"
#include "admin/installer/installer_state.h"

#include <optional>
#include <string>

// The result codes of a New Installation.
enum InstallResult : int {
    kInstallDone = 1,
    kInstallBadDirectory = -1,       // no directory, not one, or it cannot be entered
    kInstallLicenseNotCopied = -2,   // nothing installed, the service left as it was
    kInstallNotExtracted = -3,       // the files could not all be written: nothing changed
    kInstallServiceNotCreated = -4,  // the files are in place, the service was not created
    kInstallServiceNotRepointed = -5 // the files are in place, the service still runs the old
};

// The "Install" button. Without a service it creates one for the new directory's RAVODU.EXE;
// with one it can copy the installation's license file first and re-point the service after;
// when that license cannot be copied, nothing is installed and the service is left as it was.
// Writes the audit record (the directory as its target) and returns what became of it.
ActionOutcome InstallNewCopy(const InstallerState& state, const PageDialogs& dialogs,
                             const std::optional<std::string>& typed, bool copyLicense,
                             bool reregister);
