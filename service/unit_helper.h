// The privileged helper that makes each change of the license service in the system manager
// for an administrator who is not root (service/unit_change.h), run through pkexec: polkit asks
// for the password once for each run.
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
