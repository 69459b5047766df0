// What the buttons, menus and lists of the server pages do. Each action opens its own
// connection to the server of the current page and waits for it with the busy cursor on.
#pragma once

#include "admin/servers/server_report.h"
#include "builder/simple_widget.h"

// The connection to serverText, or, without it, to the current page's chosen server; the
// message box saying why there is none is shown. Null when there is none.
Connection* OpenSelectedServer(const char* serverText);

void ShowLicenseSummary();
void ShowLicensesInUse();
void DeleteSelectedJob();
void OnServerChoice(SimpleWidget* menu, int n);

// Shared by the handlers.
void ShowServerMessage(const ServerMessage& message);
// The value of the current page's server menu: the chosen item's, or the typed text.
std::optional<std::string> ChosenServerText();
