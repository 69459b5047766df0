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

// 1 created; 0 already installed; -1 manager not opened; -2 create failed otherwise. The
// binary path is the running executable's, with its file name replaced by exeName when given.
int ServiceInstall(const std::string& name, const std::string& exeName = {});
int ServiceInstallPath(const std::string& name, const std::string& binaryPath);
// 1 deleted; -1 manager; -2 service not opened; -3 service not stopped; -4 delete failed.
int ServiceUninstall(const std::string& name);
// 1 now running; 0 was already running; -1 manager; -2 service; -3 first status query failed;
// -4 start request failed; -5 status query after the start request failed; -6 not running at
// the end of the wait.
int ServiceStart(const std::string& name, int argc = 0, const char** argv = nullptr);
// 1 now stopped; 0 was already stopped; -1 manager; -2 service; -3 a status query failed;
// -4 not stopped within 30000 ms; -5 stop request failed.
int ServiceStop(const std::string& name);
// The state 1 to 7; -1 manager; -2 service (for instance not installed); -3 query failed.
int ServiceQueryState(const std::string& name);
// The registered binary path, or none on any failure.
std::optional<std::string> ServiceGetBinaryPath(const std::string& name);
// 0 changed; -1 manager; -2 service; -3 change failed.
int ServiceSetBinaryPath(const std::string& name, const std::string& binaryPath);
// mode 1 automatic, 0 on demand, -1 disabled. 0 changed; -1 manager; -2 service; -3 change
// failed; -4 unknown mode (nothing opened).
int ServiceSetStartType(const std::string& name, int mode);
// 1 automatic; 0 on demand; -1 disabled; -7 any other start type; -2 manager; -3 service;
// -4 size probe failed; -5 query failed.
int ServiceGetStartType(const std::string& name);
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
