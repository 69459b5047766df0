/*
 * Passes a message to the page's handler, or drops it when none is set.
 */
#include "app/installer_state.h"

void ShowInstallerMessage(const PageDialogs& dialogs, PageMessage message) {
    if (dialogs.message)
        dialogs.message(message);
}
