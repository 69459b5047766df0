#include "app/service/service_control_handler.h"

#include "app/app_state.h"
#include "app/form_dialogs.h"
#include "app/service/service_control_work.h"
#include "app/service/service_page.h"

void OnServiceControl(SimpleWidget* button) {
    ServiceControlOutcome outcome = RunServiceControl(button->text, FormDialogs(button));
    // Leaving the page then shows the local server that has just come up.
    if (outcome.just_started)
        TheAppState().serviceJustStarted = true;
    if (outcome.refresh_status)
        ShowServiceStatus();
}
