// Extracting the marked members into the current directory, and into a typed directory.
#pragma once

#include "admin/installer/installer_state.h"

#include <functional>
#include <optional>
#include <string>

// What a member that cannot be written means for the others.
enum class ExtractionScope {
    // An extraction: the other members are still extracted.
    each_member,
    // An installation or an upgrade: all of them or none.
    whole_installation,
};

// Extracts the marked members into the current directory. Every file is first written whole
// beside its target with its final mode, then renamed over it. For a whole installation the
// renames wait until every file is written, and before_commit runs just before them (an upgrade
// stops the service there); when a member fails, the files written so far are removed, every
// file that was there stays as it was, and a box says so. The number of errors; 1 when nothing
// was marked or there is no archive. Opens the current directory in the desktop's file browser
// after an extraction that took place.
int ExtractSelectedFiles(const InstallerState& state, const PageDialogs& dialogs,
                         ExtractionScope scope = ExtractionScope::each_member,
                         const std::function<void()>& before_commit = {});

// The same, with the title of the box that ended it as well as the number of errors.
struct ExtractionResult {
    int errors = 0;
    std::string title;
};
ExtractionResult ExtractMarkedFiles(const InstallerState& state, const PageDialogs& dialogs,
                                    ExtractionScope scope = ExtractionScope::each_member,
                                    const std::function<void()>& before_commit = {});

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

// The same without a message: the absolute path, or the message that says why there is none.
struct EnteredDirectory {
    std::optional<std::string> path;
    PageMessage refusal;
};
EnteredDirectory EnterDirectory(const std::optional<std::string>& typed,
                                const DirectoryCheckTexts& texts);

// The "Extract" button: the directory check on the typed directory, then the extraction.
void ExtractToDirectory(const InstallerState& state, const PageDialogs& dialogs,
                        const std::optional<std::string>& typed);
