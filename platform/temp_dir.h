// A private per-user temporary directory, in place of GetTempPath.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR when it is a directory of ours that nobody else may enter, else a 0700
// directory "vora-<uid>" under $TMPDIR or /tmp whose owner and mode are checked.
// Ends in a separator. Empty, with the last error set, when no safe directory can be had.
std::string platform_temp_dir();
