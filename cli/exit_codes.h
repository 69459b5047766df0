// voralic's exit codes, which scripts and monitoring tools test.
#pragma once

enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 2,           // unknown command or option, missing or malformed argument
    kExitNoServer = 3,        // no server answers, or the server text is refused or unreachable
    kExitRequestFailed = 4,   // a request failed or its reply was broken
    kExitKillRefused = 5,     // the job was not ended: not found, not permitted, or no job-end key
    kExitAuditUnreadable = 6, // no journal (event log) to read, or this user may not read it
    kExitLicense = 7,         // the license was not shown, imported or listed
    kExitNotConfirmed = 8,    // a question was answered no, or could not be asked without --yes
    kExitRequestNotMade = 9,  // the license request was not generated or not saved
    kExitServiceFailed = 10,  // the service action failed: not installed, already installed,
                              // still running, timed out, or the service manager failed
    kExitRefused = 11,        // a change was refused: the administrator has no rights to it
    kExitNoPayload = 12,      // the installer SETUP cannot be opened or carries no payload
    kExitInstallFailed = 13,  // the installation or upgrade was not made, or ended with errors
};
