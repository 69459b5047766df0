// Records the creation calls of the controls take beside the position record.
#pragma once

#include "qzapi_wx/src/types.h"

class qzWindowWidget;

// The options record ("extra"): help text shown when the mouse enters the widget.
struct qzOptions {
    const char* helpText = nullptr;
};

// Copies options->helpText (when given) into w's help text.
void qzApplyOptions(qzWindowWidget* w, const qzOptions* options);
