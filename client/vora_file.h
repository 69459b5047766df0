// The directive file VORA_FILE, which names the license servers for this and later programs.
#pragma once

#include <string>

// Sets VORA_LICENSE_SERVER and VORA_LICENSE_SERVER_PORT from the directive file unless
// VORA_LICENSE_SERVER is set already; the first directive of each kind wins.
void apply_vora_file();

// The directive file: VORA_FILE, else "VORA_FILE" in `system_dir`, else beside the
// executable (or in the parent of a "program" directory). A file found by searching is
// recorded in VORA_FILE. Empty when there is none.
std::string find_vora_file(const std::string& system_dir, const std::string& executable);

// Applies the directives of one file.
void read_vora_file(const std::string& path);
