/*
 * Builds the service page and fills its status list. BuildServicePage puts the status, control and
 * utility rows into one outer table. The status rows store their list in the app state, where
 * ShowServiceStatus finds it, so the page must be built before the status is shown. The control
 * buttons share one handler and the utility buttons another, and each handler passes on the
 * pressed button's text as the action to run.
 */
#include "app/service/service_page.h"

#include "admin/service/service_control_work.h"
#include "admin/service/service_status.h"
#include "admin/service/service_utility_work.h"
#include "app/app_state.h"
#include "app/form_dialogs.h"
#include "app/page_list.h"
#include "builder/form_builder.h"

namespace {

// One control button and its description. The text is also what RunServiceControl compares, so a
// change made here alone leaves the button without an action.
struct ControlRow {
    const char* button;
    const char* text;
    const char* label;
    const char* description;
};

const ControlRow kControlRows[] = {
    {"service_add", "Install", "svcadd",
     "Registers RAVODU.EXE with the Windows Service Control Manager"},
    {"service_remove", "Uninstall", "svcrmv",
     "Removes service definition from Windows Service Control Manager"},
    {"service_stop", "Stop", "svcstp", "Stops the service using Windows Service Control Manager"},
    {"service_start", "Start", "svcstrt",
     "Starts the service using Windows Service Control Manager"},
};

void refresh(SimpleWidget*) {
    ShowServiceStatus();
}

// Install, Uninstall, Start and Stop: runs the action, reports it, and shows the status again.
void OnServiceControl(SimpleWidget* button) {
    ServiceControlOutcome outcome = RunServiceControl(button->text, FormDialogs(button));
    // Leaving the page then shows the local server that has just come up.
    if (outcome.just_started)
        TheAppState().serviceJustStarted = true;
    // Separate from the flag above: a Start that finds the service already running refreshes the
    // list without setting serviceJustStarted.
    if (outcome.refresh_status)
        ShowServiceStatus();
}

// The buttons that open the service console, the event viewer and the log.
void OnServiceUtility(SimpleWidget* button) {
    RunServiceUtility(button->text, FormDialogs(button));
}

void build_status_rows() {
    SimpleButton("service_display_refresh", "VORA License Manager Service Status", "Refresh")
        ->OnActivate = refresh;
    TheAppState().serviceDisplay =
        SimpleScrolledList("service_display_list", "  ", 70, 10, nullptr, 0);
}

void build_control_rows() {
    SimpleSeparator(5);
    SimpleLabel("service_status", "VORA License Manager Service Controls");
    BeginSimpleTable("service_actions", 2);
    // Each pass adds a button and then its description, one for each of the table's two columns.
    for (const ControlRow& row : kControlRows) {
        SimpleButton(row.button, "  ", row.text)->OnActivate = OnServiceControl;
        SimpleLabel(row.label, row.description);
    }
    EndSimpleTable();
}

void build_utility_rows() {
    SimpleSeparator(5);
    SimpleLabel("service_utils", "Windows License Utilities");
    BeginSimpleTable("service_utils", 3);
    SimpleButton("service_scm", "  ", "Open Windows SCM")->OnActivate = OnServiceUtility;
    SimpleButton("service_log", nullptr, "Open Windows Event Log")->OnActivate = OnServiceUtility;
    SimpleButton("license_log", nullptr, "Open RAVODU Log")->OnActivate = OnServiceUtility;
    EndSimpleTable();
}

} // namespace

void BuildServicePage() {
    SimpleContainerMargins(10, 10);
    SimpleStackGaps(10, 10);
    // The control and utility rows open and close tables of their own before this one ends.
    BeginSimpleTable("service_table", 1);
    build_status_rows();
    build_control_rows();
    build_utility_rows();
    EndSimpleTable();
}

void ShowServiceStatus() {
    ShowListLines(TheAppState().serviceDisplay, ServiceStatusLines());
}
