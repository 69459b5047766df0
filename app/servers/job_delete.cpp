// "Delete Item": ends the job of the selected job line, then lists the jobs again.
#include "app/app_state.h"
#include "app/servers/server_handlers.h"

#include <wx/utils.h>

void DeleteSelectedJob() {
    SimpleWidget* list = TheAppState().voraDisplay;
    const int n = list ? list->NextSelected(list, 1) : 0;
    if (n == 0)
        return;
    std::optional<JobRef> job = ParseJobLine(list->items[static_cast<size_t>(n - 1)].label);
    if (!job) {
        ShowServerMessage(NotALicenseMessage());
        return;
    }
    {
        wxBusyCursor busy;
        Connection* conn = OpenSelectedServer(nullptr);
        if (!conn)
            return;
        // No user name: the server is told the login name of whoever runs this program.
        std::optional<ServerMessage> refused =
            KillErrorMessage(end_job(conn, nullptr, job->pid, job->host.c_str()));
        if (refused)
            ShowServerMessage(*refused);
    }
    // The list shows what the server holds now, whether or not the job ended.
    ShowLicensesInUse();
}
