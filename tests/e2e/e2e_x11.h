// Asks a top-level window to close, as a window manager's close button does.
#pragma once

#include <string>

bool e2eAskToClose(const std::string& windowId);
