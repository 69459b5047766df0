// The license file of the installed license service: showing it, and putting a new one in place
// from a file or the clipboard while the old one is kept as a numbered backup.
#pragma once

#include "admin/audit/action_outcome.h"
#include "admin/texts/page_dialogs.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct LicenseFileInput {
    std::string action;                        // the pressed button's text
    std::optional<std::string> service_binary; // the service's registered binary path, if any
    std::optional<std::string> clipboard;      // the clipboard's text, if it holds any
    // Called with the list's new items as soon as they are known: an import shows what it
    // will write before it asks about the backup.
    std::function<void(const std::vector<std::string>&)> show;
};

// The installation directory: the binary path without its last separator and what follows it.
std::string LicenseInstallDir(const std::string& binaryPath);

// The lines of a text cut at its line feeds (a carriage return just before one goes with it);
// text after the last line feed is a last line when it is not empty.
std::vector<std::string> SplitLicenseText(const std::string& text);

struct LicenseFileResult {
    // The list's new items, or nothing when the list keeps what it shows.
    std::optional<std::vector<std::string>> shown;
    ActionOutcome outcome;
    std::string license; // the license file's path; empty without an installed service
    std::string backup;  // the backup this import made; empty when it made none
};

// The work of the buttons "View Existing", "Import License File" and "Import Clipboard". An
// import that began (a source was chosen) writes its audit record when it has ended, whatever
// its result; a license that is not text (a NUL byte or a control character other than tab,
// carriage return and line feed) is refused unwritten.
LicenseFileResult OnLicenseFileAction(const LicenseFileInput& in, const PageDialogs& dialogs);

// "LICENSE FILE": what every button says while no license service is installed.
PageMessage NoLicenseServiceMessage();

// One numbered backup of the license file: server_data.N, a regular file.
struct LicenseBackup {
    int number = 0;
    std::string path;
    unsigned long long size = 0;
    long long mtime = 0; // seconds since 1970, UTC
};

// The backups in the installation directory, by number.
std::vector<LicenseBackup> ListLicenseBackups(const std::string& installDir);
