// The changes to a unit of ours that take the system manager's privilege, and the privileged
// helper's command line that names one: an administrator who is not root has the helper make
// each, so that one password covers one change of our own unit and nothing else.
//
//   create NAME BINARY-PATH       writes the unit file, reloads the manager, enables the unit
//   repoint NAME BINARY-PATH      rewrites the unit file, reloads
//   remove NAME                   disables and unmasks the unit, removes the file, reloads
//   start NAME, stop NAME         starts or stops the unit
//   start-type NAME automatic|demand|disabled
//                                 enables, disables or masks the unit, reloads
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class UnitChangeKind { install, repoint, uninstall, start, stop, start_type };

struct UnitChange {
    UnitChangeKind kind = UnitChangeKind::start;
    std::string name;        // the service's name
    std::string binary_path; // install and repoint
    uint32_t start_type = 0; // start_type: SERVICE_AUTO_START, _DEMAND_START or _DISABLED
};

// The helper's arguments for a change.
std::vector<std::string> unit_change_args(const UnitChange& change);

// The change the helper's arguments name; none for anything else.
std::optional<UnitChange> parse_unit_change(const std::vector<std::string>& args);

// The helper's usage line.
extern const char* const kUnitChangeUsage;
