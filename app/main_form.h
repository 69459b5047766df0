// The program's main form.
#pragma once

#include "qzapi_wx/src/types.h"

// Creates and shows the main frame; null when it cannot be built.
qzHandle BuildMainForm(qzHandle parent);
