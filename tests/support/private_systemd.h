// What the tests against the private systemd user instance share: the instance is started by
// scripts/with-user-systemd, which marks the environment it gives the test program.
#pragma once

#include <filesystem>
#include <string>

// Whether this program runs inside the launcher's private instance: only then may a test
// install services, never against the machine's own managers.
bool InPrivateSystemd();

// The systemd instance reads unit files from the data directory the launcher gave; a test
// harness that moves the XDG directories for its tests calls this to give it back.
void RestoreLauncherDataHome();

// A test's own folder for a service the private instance runs: a new folder in the home folder
// the instance may see, with an empty "install" folder in it. Also makes the service layer use
// that user manager (VORA_SERVICE_MANAGER=user). Call it only inside the private instance.
std::filesystem::path ServiceScratchFolder(const std::string& prefix);

// A service name no other test process uses at the same time.
std::string UniqueServiceName(const std::string& prefix);

// The first line a shell command prints, without its line end; "" when it prints none.
std::string FirstOutputLine(const std::string& command);

// The overall exposure `systemd-analyze security ARGS` gives one unit (a loaded unit's name, or
// --offline=yes and a unit file), or -1 when it gives none.
double SecurityExposure(const std::string& analyze_args);

// Whether the system's systemd enforces SocketBindAllow= and SocketBindDeny=: only when it was
// built with its BPF framework.
bool ManagerEnforcesSocketBind();

// A property of a unit as the user instance reports it.
std::string UnitProperty(const std::string& unit, const std::string& property);

// Removes the launcher's record that this user lingers (a private one, in its mount
// namespace) for as long as it lives, so the service layer sees a user whose manager ends at
// logout. Does nothing where the launcher made no record.
struct NoLingering {
    NoLingering();
    ~NoLingering();
    NoLingering(const NoLingering&) = delete;
    NoLingering& operator=(const NoLingering&) = delete;
    bool removed = false;
};

// Adds lines to the [Service] section of a drop-in test.conf in the unit's drop-in folder;
// the manager reads it at its next reload (every install reloads).
void AddServiceDropIn(const std::filesystem::path& dropInDir, const std::string& serviceLines);
