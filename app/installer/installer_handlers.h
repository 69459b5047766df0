// What the installer form's list and buttons do: the glue from the form's records to the
// installer's work. Each has the signature of the record callback it is assigned to.
#pragma once

#include "app/installer/installer_state.h"
#include "builder/simple_widget.h"

// The installer's state as the form holds it: the payload, and the marks as the list shows them.
InstallerState InstallerStateFromForm();

// The archive list's selection: flips the mark of the first selected line and deselects it.
void ToggleArchiveEntry(SimpleWidget* list, const int* deselected, const int* selected);

// The buttons "Extract", "Install" and "Upgrade".
void ExtractToDirectory(SimpleWidget* button);
void InstallNewCopy(SimpleWidget* button);
void UpgradeInstallation(SimpleWidget* button);
