// The toolkit's fatal error reports: a modal box for developers, then exit code 1.
#pragma once

#include <string>

[[noreturn]] void qzRuntimeError(const std::string& message);

// Reports "QZ-API Assertion failed in <file>: <line>" through qzRuntimeError.
[[noreturn]] void qzAssert(const char* file, int line);

#define QZ_ASSERT(cond)                                                                            \
    do {                                                                                           \
        if (!(cond))                                                                               \
            qzAssert(__FILE__, __LINE__);                                                          \
    } while (0)
