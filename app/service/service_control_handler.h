// The service page's Install, Uninstall, Start and Stop buttons.
#pragma once

#include "builder/simple_widget.h"

// Runs the action the button's text names, reports it, and shows the service's status again.
void OnServiceControl(SimpleWidget* button);
