/*
 * Builds the manager's four tabs and keeps the two server pages in step. Leaving a server page
 * copies its choice and typed text to the other, so the copy is in place whichever tab is opened
 * next. The page change handler works on widgets that the page builders leave in AppState.
 */
#include "app/manager_notebook.h"

#include "app/app_state.h"
#include "app/request/request_page.h"
#include "app/servers/server_pages.h"
#include "app/service/service_page.h"
#include "app/test_hooks.h"
#include "builder/form_builder.h"

namespace {

// Page numbers count from 1 and must follow the order of the tab calls below.
enum : int { kVoraPage = 1, kVendorPage = 2, kServicePage = 3 };

void tab(const char* name, const char* label, void (*content)()) {
    BeginNotebookTab(name, label);
    content();
    EndNotebookTab();
}

// The chosen server and the typed text follow the user from one server page to the other.
void copyServerChoice(SimpleWidget* fromList, SimpleWidget* fromText, SimpleWidget* toList,
                      SimpleWidget* toText) {
    if (!fromList || !fromText || !toList || !toText)
        return;
    toList->SetSelection(toList, fromList->GetSelection(fromList));
    const std::optional<std::string> text = fromText->GetText(fromText);
    // Text that is absent clears the other page's field.
    toText->SetText(toText, text ? text->c_str() : "");
}

} // namespace

void BuildManagerNotebook() {
    PrepareServerChoices();
    AppState& app = TheAppState();
    SimpleContainerMargins(5, 5);
    app.notebook = BeginNotebook("lic_notebook");
    tab("vora_tab", "VORA Licenses", BuildVoraServerPage);
    tab("vendors_tab", "Vendor Licences", BuildVendorServerPage);
    tab("vora_service_tab", "RAVODU Service for Windows", BuildServicePage);
    tab("vora_infofile_tab", "Request a License", BuildRequestPage);
    EndNotebook();
    // Set before the handler is assigned, so choosing the first page does not run
    // OnNotebookPageChange during construction.
    app.notebook->SetPage(app.notebook, kVoraPage);
    app.notebook->OnPageChange = OnNotebookPageChange;
}

void OnNotebookPageChange(SimpleWidget* notebook, int newPage) {
    AppState& app = TheAppState();
    // Relies on the notebook still reporting the page being left while this handler runs.
    const int oldPage = notebook->GetPage(notebook);
    if (oldPage == kVoraPage) {
        copyServerChoice(app.voraServerList, app.voraServerText, app.vendorServerList,
                         app.vendorServerText);
    } else if (oldPage == kVendorPage) {
        copyServerChoice(app.vendorServerList, app.vendorServerText, app.voraServerList,
                         app.voraServerText);
    } else if (oldPage == kServicePage && app.serviceJustStarted) {
        // The service just started here, so its server is the one to look at.
        app.voraServerList->SetSelection(app.voraServerList, 1);
        app.vendorServerList->SetSelection(app.vendorServerList, 1);
        ShowServerInfo();
        // Cleared after use, so a later visit to the service page does not override the user's
        // choice again.
        app.serviceJustStarted = false;
    }
    // Independent of the page left: the status is refreshed on each change to the service page.
    if (newPage == kServicePage)
        ServiceStatusRefresh();
}
