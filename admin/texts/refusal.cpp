/*
 * Recognises the error codes by which the platform denies rights.
 */
#include "admin/texts/refusal.h"

#include <cerrno>

bool LastErrorIsRefusal(int code) {
#ifdef _WIN32
    const int kAccessDenied = 5; // ERROR_ACCESS_DENIED
    return code == kAccessDenied;
#else
    return code == EACCES || code == EPERM;
#endif
}
