/*
 * Passes the pressed button's text and its form's dialogs to RunServiceUtility.
 */
#include "app/service/service_utility_handler.h"

#include "app/form_dialogs.h"
#include "app/service/service_utility_work.h"

void OnServiceUtility(SimpleWidget* button) {
    RunServiceUtility(button->text, FormDialogs(button));
}
