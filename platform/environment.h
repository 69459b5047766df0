// Setting environment variables, which POSIX and the Windows C library spell differently.
#pragma once

// Sets name to value; an existing value is kept unless overwrite. False when it fails.
bool platform_set_env(const char* name, const char* value, bool overwrite);

bool platform_unset_env(const char* name);
