// The layout of both server pages and the server menu they share.
#include "app/servers/server_pages.h"

#include "admin/servers/server_choices.h"
#include "app/app_state.h"
#include "app/servers/server_handlers.h"
#include "app/servers/vendor_details.h"
#include "builder/form_builder.h"
#include "qzapi_wx/src/app.h"

#include <string>
#include <vector>

namespace {

// The menu items and the position chosen at start, shared by both pages.
struct MenuChoices {
    std::vector<std::string> items;
    int chosen = 1;
};

MenuChoices& choices() {
    static MenuChoices c;
    return c;
}

// The two pages' widget names differ only in their prefix: "vora" or "vendor".
struct ServerPageNames {
    const char* prefix;
    int actionColumns;
    const char* listLabel;
};

const ServerPageNames voraNames{"vora", 4, "License Information  "};
const ServerPageNames vendorNames{"vendor", 2, "Vendor License Information  "};

std::string named(const ServerPageNames& n, const char* suffix) {
    return std::string(n.prefix) + suffix;
}

void onInfoButton(SimpleWidget*) {
    ShowServerInfo();
}

SimpleWidget* actionButton(const char* name, const char* text, void (*handler)(SimpleWidget*)) {
    SimpleWidget* button = SimpleButton(name, nullptr, text);
    if (button)
        button->OnActivate = handler;
    return button;
}

// The menu of known servers with its Refresh button, and the text input for any other server.
void serverSelector(const ServerPageNames& n, SimpleWidget*& menu, SimpleWidget*& text) {
    BeginSimpleBox(named(n, "_server_box").c_str());
    SimpleContainerMargins(0, 0);
    BeginSimpleTable(named(n, "_server_table").c_str(), 2);
    std::vector<const char*> items;
    for (const std::string& item : choices().items)
        items.push_back(item.c_str());
    menu = SimpleOptionMenu(named(n, "_server_list").c_str(), "Choose a Server\n   ", items.data(),
                            static_cast<int>(items.size()));
    menu->OnChange = OnServerChoice;
    SimpleCellAlign(nullptr, "b");
    actionButton(named(n, "_slist_refresh").c_str(), "Refresh", onInfoButton);
    EndSimpleTable();
    menu->SetSelection(menu, choices().chosen);
    SimpleNextMarginsH(30, 0);
    text = SimpleTextInput(named(n, "_server_text").c_str(), "", 50);
    // Enter in the typed server presses Refresh beside it.
    text->OnEnter = [](SimpleWidget*, const char*) { ShowServerInfo(); };
    // "Specify a Server" has the blank value: its value is the typed text.
    SimpleComboInputPair(menu, 0, text);
    EndSimpleBox();
}

SimpleWidget* displayList(const ServerPageNames& n) {
    SimpleWidget* list =
        SimpleScrolledList(named(n, "_display_list").c_str(), n.listLabel, 70, 21, nullptr, 0);
    list->OnSelect = OnDisplayListSelect;
    return list;
}

void beginPage(const ServerPageNames& n) {
    SimpleContainerMargins(10, 10);
    SimpleStackGaps(10, 10);
    BeginSimpleTable(named(n, "_table").c_str(), 1);
}

void beginActions(const ServerPageNames& n) {
    SimpleSeparator(5);
    SimpleNextMarginsH(20, 0);
    BeginSimpleTable(named(n, "_actions_table").c_str(), n.actionColumns);
    SimpleContainerMargins(0, 0);
    SimpleColumnSpacing(10);
    actionButton(named(n, "_server_info").c_str(), "Server Info", onInfoButton);
}

} // namespace

void PrepareServerChoices() {
    char** argv = qzGetArgv();
    // No busy cursor: no window of ours is on the screen yet.
    const ServerChoices prepared =
        PrepareServerChoices(argv ? argv[0] : nullptr, false, TheAppState().startupDeadline);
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
    EndSimpleTable();
    SimpleSeparator(5);
    app.voraDisplay = displayList(voraNames);
    EndSimpleTable();
}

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
