// The program's version and build date, shown in its title and by voralic --version.
#pragma once

inline constexpr const char* kBuildVersion = "78235";
inline constexpr const char* kBuildDate = "12/06/2012";
