// What the systemd side of the service back end (backend.cpp) offers beyond its primitives.
#pragma once

#include "service/unit_change.h"

#include <optional>
#include <string>

// Which manager the service layer talks to: VORA_SERVICE_MANAGER "system" or "user"; unset or
// empty, the system manager, for everybody (a license server must start at boot and outlive
// the administrator's session; polkit lets an administrator who is not root act on it). None
// (last error EINVAL) for any other value.
std::optional<bool> service_use_user_manager();

// Whether the service runs on when the administrator logs out: always under the system
// manager; under a user's manager only while logind keeps it running (lingering), which
// installing asks logind for.
bool service_outlives_logout();

// The folder our unit files live in: /usr/local/lib/systemd/system for the system manager,
// $XDG_DATA_HOME/systemd/user (~/.local/share/systemd/user) for a user's manager. Enabling and
// masking write into the administrator's folders (/etc/systemd/system, ~/.config/systemd/user),
// so a unit can be masked without its file being in the way.
std::string service_unit_dir(bool user_manager);

// Makes one change to a unit of ours in the system manager as root, over sd-bus: what the
// privileged helper does once it has vouched for the change. False with the last error set.
bool systemd_make_unit_change(const UnitChange& change);
