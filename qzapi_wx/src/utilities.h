// Small services of the toolkit that belong to no widget kind.
#pragma once

#include "qzapi_wx/src/types.h"

// True when the file was removed.
bool qzRemoveFile(const char* path);

// Writes the window tree below w to "qz_widgettree.txt" in the working directory, one line
// per window, and opens it in the platform's text viewer. Nothing happens when the file cannot
// be created.
void qzDumpWidgetTree(qzHandle w);
