// The server information, license summary, job listing and ending of the server pages, and
// the choice of a server in their menus.
#include "app/servers/server_handlers.h"

#include "admin/servers/job_end.h"
#include "app/app_state.h"
#include "app/form_dialogs.h"
#include "app/page_list.h"
#include "app/servers/server_pages.h"
#include "builder/form_builder.h"

#include <wx/utils.h>

#include <utility>

namespace {

enum : int { kVoraPage = 1 };

int currentPage() {
    SimpleWidget* nb = TheAppState().notebook;
    return nb ? nb->GetPage(nb) : kVoraPage;
}

void setDeleteShown(bool shown) {
    SimpleWidget* button = TheAppState().deleteButton;
    if (button)
        (shown ? button->Show : button->Hide)(button);
}

// One block of "Licenses In Use"; false when the listing ended with a message.
bool listJobs(Connection* conn, SimpleWidget* list, bool waiting) {
    JobListing listing = ReadJobList(conn, waiting);
    if (listing.failure) {
        ShowServerMessage(*listing.failure);
        return false;
    }
    AppendItems(list, JobBlockLines(waiting, listing.jobs));
    return true;
}

} // namespace

void ShowServerMessage(const ServerMessage& message) {
    // The box is answered with the normal pointer; the wait resumes after it.
    int busyDepth = 0;
    for (; wxIsBusy(); ++busyDepth)
        wxEndBusyCursor();
    ShowPageMessage(PageMessage{message.title, message.lines});
    while (busyDepth-- > 0)
        wxBeginBusyCursor();
}

std::optional<std::string> ChosenServerText() {
    return SimpleGetValue(currentPage() == kVoraPage ? "vora_server_list" : "vendor_server_list");
}

Connection* OpenSelectedServer(const char* serverText) {
    std::string text;
    if (serverText) {
        text = serverText;
    } else {
        std::optional<std::string> chosen = ChosenServerText();
        if (!chosen)
            return nullptr;
        text = std::move(*chosen);
    }
    // During start-up the window's budget holds for the connection and its exchange.
    OpenedServer opened = OpenServerText(text, TheAppState().startupDeadline);
    if (opened.failure)
        ShowServerMessage(*opened.failure);
    return opened.conn;
}

void ShowServerInfo() {
    AppState& app = TheAppState();
    const std::string override = std::exchange(app.serverOverride, std::string());
    wxBusyCursor busy;
    Connection* conn = OpenSelectedServer(override.empty() ? nullptr : override.c_str());
    if (!conn)
        return;
    ClearItems(app.voraDisplay);
    ClearItems(app.vendorDisplay);
    setDeleteShown(false);
    ServerInfo info = ReadServerInfo(conn);
    if (info.report.failure) {
        ShowServerMessage(*info.report.failure);
        return;
    }
    AppendItems(app.voraDisplay, info.report.lines);
    AppendItems(app.vendorDisplay, info.report.lines);
}

namespace {

// The connection to the chosen server for a listing into list, which is emptied for it; null,
// after the message box, when there is none.
Connection* openForListing(SimpleWidget* list) {
    Connection* conn = OpenSelectedServer(nullptr);
    if (conn)
        ClearItems(list);
    return conn;
}

} // namespace

void ShowLicenseSummary() {
    AppState& app = TheAppState();
    wxBusyCursor busy;
    Connection* conn = openForListing(app.voraDisplay);
    if (!conn)
        return;
    setDeleteShown(false);
    ServerReport report = ReadLicenseSummary(conn);
    AppendItems(app.voraDisplay, report.lines);
    if (report.failure)
        ShowServerMessage(*report.failure);
}

void ShowLicensesInUse() {
    AppState& app = TheAppState();
    wxBusyCursor busy;
    Connection* conn = openForListing(app.voraDisplay);
    if (!conn || !listJobs(conn, app.voraDisplay, false))
        return;
    // Each request has a connection of its own.
    conn = OpenSelectedServer(nullptr);
    if (!conn || !listJobs(conn, app.voraDisplay, true))
        return;
    setDeleteShown(true);
}

// "Delete Item": ends the job of the selected job line, then lists the jobs again.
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
        std::optional<std::string> server = ChosenServerText();
        if (!server || server->empty())
            return;
        JobEndResult ended =
            EndServerJob(*server, *job, AuditFace::Window, TheAppState().startupDeadline);
        if (ended.failure)
            ShowServerMessage(*ended.failure);
        if (!ended.reached)
            return;
    }
    // The list shows what the server holds now, whether or not the job ended, from where the
    // user was in it.
    const int top = TopItem(list);
    ShowLicensesInUse();
    ScrollToItem(list, top);
}

void OnServerChoice(SimpleWidget* menu, int n) {
    // The builder records the choice after this call; the value read now must be item n's.
    menu->choice = n - 1;
    std::optional<std::string> value = ChosenServerText();
    if (value && !value->empty())
        ShowServerInfo();
}
