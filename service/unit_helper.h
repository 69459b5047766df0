// The privileged helper that writes and removes our unit files in the system manager's folder
// for an administrator who is not root, run through pkexec (polkit asks for the password).
#pragma once

#include <string>
#include <vector>

// The helper's program name; it lies beside the running program.
constexpr const char* kUnitHelperName = "vora-service-helper";

// The helper's path beside the running program, empty when it is not there.
std::string unit_helper_path();

// Runs the helper through pkexec with the given arguments and waits for it. False, with the
// last error holding what the helper or polkit said, when it fails or authorization is
// refused or cancelled.
bool run_unit_helper(const std::vector<std::string>& args);
