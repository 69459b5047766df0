// The packing tool's file steps that Windows does its own way.
#pragma once

#include "archive/win32/posix_at.h"

#include <string>

// A new, binary file beside out_path, its name in temp. Its descriptor, or -1 with errno.
int create_beside(const std::string& out_path, std::string& temp);

// Moves from over to, replacing what is there (rename does not, on Windows).
bool replace_file(const std::string& from, const std::string& to);
