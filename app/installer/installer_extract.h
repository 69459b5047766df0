// Extracting the marked members into the current directory, and into a typed directory.
#pragma once

#include "app/installer/installer_state.h"

#include <optional>
#include <string>

// The number of errors; 1 when nothing was marked or there is no archive. Opens the current
// directory in the desktop's file browser after an extraction.
int ExtractSelectedFiles(const InstallerState& state, const PageDialogs& dialogs);

// The texts of the directory check of one action.
struct DirectoryCheckTexts {
    const char* title;      // for a missing, absent or wrong directory
    const char* first_line; // when no directory was typed
    const char* cd_line;    // when the directory cannot be made current
};

extern const DirectoryCheckTexts kExtractionDirectoryTexts;
extern const DirectoryCheckTexts kInstallationDirectoryTexts;

// Makes the typed directory current. Its absolute path, or nothing after a message.
std::optional<std::string> EnterTypedDirectory(const std::optional<std::string>& typed,
                                               const DirectoryCheckTexts& texts,
                                               const PageDialogs& dialogs);

// The "Extract" button: the directory check on the typed directory, then the extraction.
void ExtractToDirectory(const InstallerState& state, const PageDialogs& dialogs,
                        const std::optional<std::string>& typed);
