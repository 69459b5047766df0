// The service page's buttons that open the service console, the event viewer and the log.
#pragma once

#include "builder/simple_widget.h"

void OnServiceUtility(SimpleWidget* button);
