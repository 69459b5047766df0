/*
 * Sets the process-wide locale for collation and, where defined, messages.
 */
#include "qzapi_wx/src/user_locale.h"

#include <clocale>

void qzUseUserLanguage() {
#ifdef LC_MESSAGES
    std::setlocale(LC_MESSAGES, "");
#endif
    std::setlocale(LC_COLLATE, "");
}
