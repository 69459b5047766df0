/*
 * Wraps the C library's environment calls, turning their zero for success into true.
 */
#include "platform/environment.h"

#include <cstdlib>

bool platform_set_env(const char* name, const char* value, bool overwrite) {
#ifdef _WIN32
    // _putenv_s replaces any value, so an existing one is kept by returning early, as a success.
    if (!overwrite && std::getenv(name))
        return true;
    return _putenv_s(name, value) == 0;
#else
    return setenv(name, value, overwrite ? 1 : 0) == 0;
#endif
}

bool platform_unset_env(const char* name) {
#ifdef _WIN32
    return _putenv_s(name, "") == 0; // an empty value removes it there
#else
    return unsetenv(name) == 0;
#endif
}
