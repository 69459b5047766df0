// Our unit files on disk: written whole or not at all, and only those that carry our mark
// (systemd_unit.h) are ever rewritten or removed. Shared by the service layer, when it may
// write the unit folder itself, and by the privileged helper, which writes it for others.
#pragma once

#include <optional>
#include <string>

// Puts a new unit file in place, creating its folder; fails with EEXIST when a file of that
// name is there already.
bool unit_file_create(const std::string& path, const std::string& text);

// Replaces a unit file of ours.
bool unit_file_replace_own(const std::string& path, const std::string& text);

// Removes a unit file of ours.
bool unit_file_remove_own(const std::string& path);

// The text of a unit file of ours; none (last error ENOENT, or EPERM for a file that is not
// ours) otherwise. Symbolic links are not followed.
std::optional<std::string> unit_file_read_own(const std::string& path);
