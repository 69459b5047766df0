// The tests set their environment with POSIX's calls; on Windows these stand in for them.
#pragma once

#include "platform/environment.h"

inline int setenv(const char* name, const char* value, int overwrite) {
    return platform_set_env(name, value, overwrite != 0) ? 0 : -1;
}

inline int unsetenv(const char* name) {
    return platform_unset_env(name) ? 0 : -1;
}
