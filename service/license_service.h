// The license service this program installs and controls, and the server it runs.
#pragma once

inline constexpr char kLicenseServiceName[] = "VORA License Manager";
// The executable the service runs, beside the program.
inline constexpr char kLicenseServerExe[] = "RAVODU.EXE";
