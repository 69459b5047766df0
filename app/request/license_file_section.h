// The license file section of the "Request a License" tab: viewing the installed license file
// and importing a new one from a file or the clipboard.
#pragma once

#include "builder/simple_widget.h"

// Describes the section's separator, heading and buttons in the open table.
void BuildLicenseFileSection();
// The handler of the section's three buttons, chosen by the button's text.
void OnLicenseFileAction(SimpleWidget* button);
