// Realization: the pass that creates every toolkit widget once the form is described.
#pragma once

#include "qzapi_wx/src/types.h"

#include <cstdint>

// Realizes the form when every container but the form is closed; otherwise reports the
// innermost open container and creates nothing.
void EndSimpleWidgets();

// A position record in pixels for the rectangle, with extra flags: how every realized widget
// is placed.
qzPosition SimplePixelPosition(int x, int y, int width, int height, std::int32_t flags = 0);
