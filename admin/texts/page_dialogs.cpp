/*
 * Guards the message callback, since calling an empty std::function throws.
 */
#include "admin/texts/page_dialogs.h"

void ShowMessageThrough(const PageDialogs& dialogs, const PageMessage& message) {
    if (dialogs.message)
        dialogs.message(message);
}
