// The packing tool's temporary output: a new file beside the archive (create_beside in
// pack_files.h), renamed over it once complete, and what an interrupted run left of it.
#pragma once

#include <string>

// What marks a temporary of ours: the archive's name, this infix, then six letters or digits.
inline constexpr char pack_temp_infix[] = ".vora-pack-";
inline constexpr std::size_t pack_temp_suffix = 6;

// Whether name (a file name without folder) is one of our temporaries for the archive leaf.
bool is_pack_temporary(const std::string& name, const std::string& leaf);

// Removes the temporaries beside out_path that earlier runs left when they were killed: only
// regular files of ours that no running packer holds. Failures leave them.
void remove_stale_temporaries(const std::string& out_path);
