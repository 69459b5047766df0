// How a service of ours looks to systemd: its unit name, its unit file, and the unit's
// states read back as service states. Pure functions, so they are tested without a manager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The unit name of a service: its name in lower case, every run of other characters than
// letters and digits turned into one '-', without a leading or trailing '-', plus ".service".
// "VORA License Manager" is "vora-license-manager.service". Empty when no letter or digit is
// left. Names that differ only in case or punctuation share a unit.
std::string service_unit_name(const std::string& service_name);

// The system user the license server runs as under the system manager.
constexpr const char* kServiceUser = "vora-license";

// The group of license administrators, who may write the service's installation.
constexpr const char* kServiceAdminGroup = "vora-license-admin";

// The first line of every unit file this layer writes: only such files are rewritten or removed.
constexpr const char* kUnitFileMark =
    "# Written by the VORA License Manager, which rewrites and removes it.";

// The unit file of a service: Type=notify, ExecStart the binary path alone, WorkingDirectory
// its directory, Description the service name, enabled from the manager's default target, the
// server sandboxed so that it may write its directory only (under the system manager also as
// kServiceUser, with a private /tmp and no view of homes or kernel settings). None (last error
// EINVAL) when a value cannot be written so that systemd reads it back unchanged and run: a binary
// path that is not absolute or holds quotes or backslashes, control characters, a value that would
// end its line in a backslash or in white space.
std::optional<std::string> unit_file_text(const std::string& service_name,
                                          const std::string& binary_path, bool user_manager);

// Whether a unit file's text is one this layer wrote.
bool unit_file_is_ours(const std::string& text);

// The binary path of a unit file this layer wrote, read from the file itself: systemd reports
// no command line for a masked unit. None when the text holds no such line.
std::optional<std::string> unit_file_binary_path(const std::string& text);

// The service state of a unit: its active state, and the type of a job pending on it ("" for
// none), since a start job may not have begun when the start request returns. None for an
// active state this layer does not know.
std::optional<uint32_t> unit_service_state(const std::string& active_state,
                                           const std::string& job_type);

// The checkpoint of a starting unit: its sub state's place in the start sequence, so that
// moving on from start-pre to start to start-post counts as progress.
uint32_t unit_checkpoint(const std::string& sub_state);

// The wait hint of a unit: its start time-out in milliseconds; infinity is the longest hint.
uint32_t unit_wait_hint_ms(uint64_t timeout_start_usec);

// The start type of a unit from its unit file state: enabled is automatic, disabled is on
// demand, masked is disabled, anything else is SERVICE_START_OTHER.
uint32_t unit_start_type(const std::string& unit_file_state);
