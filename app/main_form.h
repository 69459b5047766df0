// The program's main form: the frame, the role the executable plays and its pages.
#pragma once

#include "qzapi_wx/src/types.h"

// Creates and shows the main frame; null when it cannot be built.
qzHandle BuildMainForm(qzHandle parent);
