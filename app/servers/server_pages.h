// The license server browser pages: "VORA Licenses" and "Vendor Licences".
#pragma once

// Fills the server choices both menus offer, probing the servers for the one chosen at start;
// runs before any widget is described.
void PrepareServerChoices();
// Describe the content of the open tabs and assign their handlers.
void BuildVoraServerPage();
void BuildVendorServerPage();
// The server information of the chosen server (or the override) in both pages' lists.
void ShowServerInfo();
