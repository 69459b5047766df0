// The preference store under "/VerURA" and its defaults.
#pragma once

#include <wx/config.h>

#include <memory>

// wxWidgets' configuration of "Tessaly": on Windows the registry (the user's key
// Software\Tessaly), elsewhere the file configuration in the XDG layout
// ($XDG_CONFIG_HOME/Tessaly.conf).
std::unique_ptr<wxConfigBase> qzCreateConfigStore();

// Installs store as the process-wide configuration and writes every missing default.
// May change the process's working directory (the "WorkingDirectory" rule).
void qzInitPreferences(wxConfigBase* store);
