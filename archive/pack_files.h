// The packing tool's file steps that each platform does its own way: pack_files.cpp here,
// win32/pack_files.cpp on Windows.
#pragma once

#include <string>

// A new file beside out_path, its name in temp, with the mode a linker gives its output
// (0777 less the umask: the first member is a program). It stays claimed as in use until its
// descriptor is closed. The descriptor, or -1 with errno set.
int create_beside(const std::string& out_path, std::string& temp);

// Removes the temporary at path unless a running packer holds it.
void remove_if_unused(const std::string& path);

// Whether both paths exist and name the same file (links followed).
bool pack_same_file(const std::string& a, const std::string& b);
