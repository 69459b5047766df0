// The license request page ("Request a License") with its license file section.
#pragma once

#include "app/request/license_request.h"
#include "builder/simple_widget.h"

#include <optional>

// Describes the content of the open tab and assigns its handlers.
void BuildRequestPage();
// GENERATE: reads the contact rows, produces and saves the request file, and shows the
// outcome in the tab's list. The button owns the directory dialog.
void GenerateServerInfoRequest(SimpleWidget* button);