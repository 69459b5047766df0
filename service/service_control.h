// Control of the license service: install, remove, start, stop, query and re-point it. Each
// call opens what it needs, closes it again and keeps nothing; after a failure the thread's
// last error (platform/last_error.h) describes the call that failed.
//
// On Linux the service is a systemd unit (see systemd_unit.h and systemd_backend.h for the
// mapping, and VORA_SERVICE_MANAGER for which manager); on Windows it is a Win32 service.
#pragma once

#include "service/backend.h"

#include <optional>
#include <string>

// The results of the operations below. Each operation returns one of its own enumeration;
// the values are the operation's documented codes, so they may also be shown or stored.

enum ServiceInstallResult : int {
    kServiceInstalled = 1,
    kServiceAlreadyInstalled = 0,
    kServiceInstallNoManager = -1, // the manager did not open with create rights
    kServiceInstallFailed = -2,    // the create request failed otherwise
};

enum ServiceUninstallResult : int {
    kServiceUninstalled = 1,
    kServiceUninstallNoManager = -1,
    kServiceUninstallNoService = -2,  // the service did not open
    kServiceUninstallNotStopped = -3, // the service runs; it stays installed
    kServiceUninstallFailed = -4,     // the delete request failed
};

enum ServiceStartResult : int {
    kServiceStarted = 1,
    kServiceAlreadyRunning = 0,
    kServiceStartNoManager = -1,
    kServiceStartNoService = -2,
    kServiceStartQueryFailed = -3,   // the first status query
    kServiceStartRequestFailed = -4, // the start request
    kServiceStartRequeryFailed = -5, // the status query after the start request
    kServiceStartNotRunning = -6,    // not running at the end of the wait
};

enum ServiceStopResult : int {
    kServiceStopped = 1,
    kServiceAlreadyStopped = 0,
    kServiceStopNoManager = -1,
    kServiceStopNoService = -2,
    kServiceStopQueryFailed = -3,   // any status query
    kServiceStopTimedOut = -4,      // not stopped within 30000 ms
    kServiceStopRequestFailed = -5, // the stop request
};

// A service's state (the service manager's states 1 to 7), or why it could not be read.
enum ServiceStateResult : int {
    kServiceStateStopped = 1,
    kServiceStateStartPending = 2,
    kServiceStateStopPending = 3,
    kServiceStateRunning = 4,
    kServiceStateContinuePending = 5,
    kServiceStatePausePending = 6,
    kServiceStatePaused = 7,
    kServiceStateNoManager = -1,
    kServiceStateNoService = -2, // for instance not installed
    kServiceStateQueryFailed = -3,
};

// Whether the result is a state rather than a failure.
constexpr bool ServiceStateRead(ServiceStateResult result) {
    return result >= kServiceStateStopped;
}

// Both configuration changes; only the start type's gives kServiceChangeUnknownMode.
enum ServiceChangeResult : int {
    kServiceChanged = 0,
    kServiceChangeNoManager = -1,
    kServiceChangeNoService = -2,
    kServiceChangeFailed = -3,
    kServiceChangeUnknownMode = -4, // nothing opened
};

// A start type as the start-type mode and query give it, or why the query failed.
enum ServiceStartTypeResult : int {
    kServiceStartAutomatic = 1,
    kServiceStartOnDemand = 0,
    kServiceStartDisabled = -1,
    kServiceStartOtherType = -7, // a start type that is none of the three
    kServiceStartTypeNoManager = -2,
    kServiceStartTypeNoService = -3,
    kServiceStartTypeProbeFailed = -4, // the size probe
    kServiceStartTypeQueryFailed = -5,
};

// The binary path is the running executable's, with its file name replaced by exeName when
// given.
ServiceInstallResult ServiceInstall(const std::string& name, const std::string& exeName = {});
ServiceInstallResult ServiceInstallPath(const std::string& name, const std::string& binaryPath);
// A service that is running stays installed; one whose status cannot be read is deleted.
ServiceUninstallResult ServiceUninstall(const std::string& name);
ServiceStartResult ServiceStart(const std::string& name, int argc = 0, const char** argv = nullptr);
ServiceStopResult ServiceStop(const std::string& name);
ServiceStateResult ServiceQueryState(const std::string& name);
// The registered binary path, or none on any failure.
std::optional<std::string> ServiceGetBinaryPath(const std::string& name);
ServiceChangeResult ServiceSetBinaryPath(const std::string& name, const std::string& binaryPath);
// mode is kServiceStartAutomatic, kServiceStartOnDemand or kServiceStartDisabled; any other
// gives kServiceChangeUnknownMode before anything is opened.
ServiceChangeResult ServiceSetStartType(const std::string& name, int mode);
ServiceStartTypeResult ServiceGetStartType(const std::string& name);
// 1 when the manager (and service) open with the rights the operation needs, else 0.
int ServiceCanCreate();
int ServiceExists(const std::string& name);
int ServiceCanStart(const std::string& name);
int ServiceCanStop(const std::string& name);
int ServiceCanConfigure(const std::string& name);

// What the service console and the event viewer are told to show: on Linux the manager the
// service layer uses and the service's unit ("--user vora-license-manager.service"), so they
// show the service these operations act on.
std::string ServiceConsoleParams(const std::string& name);

// Whether the service keeps running after the administrator logs out (on Linux, false for a
// user's manager without lingering).
bool ServiceOutlivesLogout();
