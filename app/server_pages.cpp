// The layout of both server pages and the server menu they share.
#include "app/server_pages.h"

#include "app/app_state.h"
#include "app/server_choices.h"
#include "app/server_handlers.h"
#include "builder/form_builder.h"
#include "qzapi_wx/src/app.h"

#include <wx/utils.h>

#include <vector>

namespace {

// The menu items and the position chosen at start, shared by both pages.
struct MenuChoices {
    std::vector<std::string> items;
    // Counted from 1, like the prepared choice that replaces it.
    int chosen = 1;
};

// Filled by PrepareServerChoices and read when the pages are built; building a page first would
// give it an empty menu.
MenuChoices& choices() {
    static MenuChoices c;
    return c;
}

// Names that differ between the two pages.
struct ServerPageNames {
    const char* table;
    const char* box;
    const char* serverTable;
    const char* menu;
    const char* refresh;
    const char* text;
    const char* actions;
    // One column for each button of the actions table: 4 on the first page (Server Info, License
    // Summary, Licenses In Use, Delete Item), 2 on the other. A new button needs a higher count to
    // stay in the same row.
    int actionColumns;
    const char* info;
    const char* list;
    const char* listLabel;
};

const ServerPageNames voraNames{
    .table = "vora_table",
    .box = "vora_server_box",
    .serverTable = "vora_server_table",
    .menu = "vora_server_list",
    .refresh = "vora_slist_refresh",
    .text = "vora_server_text",
    .actions = "vora_actions_table",
    .actionColumns = 4,
    .info = "vora_server_info",
    .list = "vora_display_list",
    .listLabel = "License Information  ",
};
const ServerPageNames vendorNames{
    .table = "vendor_table",
    .box = "vendor_server_box",
    .serverTable = "vendor_server_table",
    .menu = "vendor_server_list",
    .refresh = "vendor_slist_refresh",
    .text = "vendor_server_text",
    .actions = "vendor_actions_table",
    .actionColumns = 2,
    .info = "vendor_server_info",
    .list = "vendor_display_list",
    .listLabel = "Vendor License Information  ",
};

// Shared by Refresh and Server Info, so both buttons do the same thing.
void onInfoButton(SimpleWidget*) {
    ShowServerInfo();
}

// The handler is a plain function pointer, so a lambda passed here can't capture; page state has
// to come from TheAppState.
SimpleWidget* actionButton(const char* name, const char* text, void (*handler)(SimpleWidget*)) {
    SimpleWidget* button = SimpleButton(name, nullptr, text);
    if (button)
        button->OnActivate = handler;
    return button;
}

// The menu of known servers with its Refresh button, and the text input for any other server.
void serverSelector(const ServerPageNames& n, SimpleWidget*& menu, SimpleWidget*& text) {
    BeginSimpleBox(n.box);
    SimpleContainerMargins(0, 0);
    BeginSimpleTable(n.serverTable, 2);
    // These pointers borrow from the strings in choices(), which must stay unchanged until the
    // menu is created.
    std::vector<const char*> items;
    for (const std::string& item : choices().items)
        items.push_back(item.c_str());
    // menu and text refer to the caller's AppState fields, so the assignments here store the
    // widgets in the app state directly.
    menu = SimpleOptionMenu(n.menu, "Choose a Server\n   ", items.data(),
                            static_cast<int>(items.size()));
    menu->OnChange = OnServerChoice;
    SimpleCellAlign(nullptr, "b");
    actionButton(n.refresh, "Refresh", onInfoButton);
    EndSimpleTable();
    menu->SetSelection(menu, choices().chosen);
    SimpleNextMarginsH(30, 0);
    text = SimpleTextInput(n.text, "", 50);
    // "Specify a Server" has the blank value: its value is the typed text.
    SimpleComboInputPair(menu, 0, text);
    EndSimpleBox();
}

SimpleWidget* displayList(const ServerPageNames& n) {
    SimpleWidget* list = SimpleScrolledList(n.list, n.listLabel, 70, 21, nullptr, 0);
    list->OnSelect = OnDisplayListSelect;
    return list;
}

void beginPage(const ServerPageNames& n) {
    SimpleContainerMargins(10, 10);
    SimpleStackGaps(10, 10);
    // This table stays open on return; the page builder's last EndSimpleTable closes it.
    BeginSimpleTable(n.table, 1);
}

void beginActions(const ServerPageNames& n) {
    SimpleSeparator(5);
    SimpleNextMarginsH(20, 0);
    // Also left open, so the builder can add its own buttons after Server Info and then close it.
    BeginSimpleTable(n.actions, n.actionColumns);
    SimpleContainerMargins(0, 0);
    SimpleColumnSpacing(10);
    actionButton(n.info, "Server Info", onInfoButton);
}

} // namespace

void PrepareServerChoices() {
    char** argv = qzGetArgv();
    ServerChoices prepared;
    {
        // The block ends the busy cursor before a message box can open below; prepared is declared
        // outside so that it outlives the block.
        wxBusyCursor busy;
        // Without argv the program name is null, and discovery uses an empty name in its place.
        prepared = PrepareServerChoices(argv ? argv[0] : nullptr);
    }
    MenuChoices& c = choices();
    c.items.clear();
    for (const ServerChoiceItem& item : prepared.items)
        c.items.push_back(item.text);
    c.chosen = prepared.chosen;
    if (prepared.none)
        ShowServerMessage(*prepared.none);
}

void BuildVoraServerPage() {
    AppState& app = TheAppState();
    beginPage(voraNames);
    serverSelector(voraNames, app.voraServerList, app.voraServerText);
    beginActions(voraNames);
    actionButton("vora_license_summary", "License Summary",
                 [](SimpleWidget*) { ShowLicenseSummary(); });
    actionButton("vora_license_info", "Licenses In Use",
                 [](SimpleWidget*) { ShowLicensesInUse(); });
    SimpleNextMarginsH(200, 0);
    app.deleteButton =
        actionButton("vora_delete", "Delete Item", [](SimpleWidget*) { DeleteSelectedJob(); });
    // Shown once jobs are listed.
    app.deleteButton->Hide(app.deleteButton);
    // Closes the actions table; the display list below goes into the page table, which the final
    // EndSimpleTable closes.
    EndSimpleTable();
    SimpleSeparator(5);
    app.voraDisplay = displayList(voraNames);
    EndSimpleTable();
}

// Follows the same order as the other page, but has no job listing and so no Delete Item button.
void BuildVendorServerPage() {
    AppState& app = TheAppState();
    beginPage(vendorNames);
    serverSelector(vendorNames, app.vendorServerList, app.vendorServerText);
    beginActions(vendorNames);
    actionButton("vendor_license_summary", "Vendor License Summary",
                 [](SimpleWidget*) { ShowVendorSummary(); });
    EndSimpleTable();
    SimpleSeparator(5);
    app.vendorDisplay = displayList(vendorNames);
    EndSimpleTable();
}
