// The packing tool's temporary output: a new file beside the archive, renamed over it once
// complete, and what an interrupted run left of it.
#pragma once

#include <string>

// What marks a temporary of ours: the archive's name, this infix, then six letters or digits.
inline constexpr char pack_temp_infix[] = ".vora-pack-";
inline constexpr std::size_t pack_temp_suffix = 6;

// A new file beside out_path, its name in temp, with the mode a linker gives its output
// (0777 less the umask: the first member is a program). It stays claimed as in use until its
// descriptor is closed. The descriptor, or -1 with errno set.
int create_beside(const std::string& out_path, std::string& temp);

// Whether name (a file name without folder) is one of our temporaries for the archive leaf.
bool is_pack_temporary(const std::string& name, const std::string& leaf);

// Removes the temporaries beside out_path that earlier runs left when they were killed: only
// regular files of ours that no running packer holds. Failures leave them.
void remove_stale_temporaries(const std::string& out_path);

// Removes the temporary at path unless a running packer holds it.
void remove_if_unused(const std::string& path);
