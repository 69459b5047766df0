/*
 * Sets a widget's help text; null options or text change nothing.
 */
#include "qzapi_wx/src/options.h"

#include "qzapi_wx/src/widget.h"

void qzApplyOptions(qzWindowWidget* w, const qzOptions* options) {
    if (options != nullptr && options->helpText != nullptr)
        w->helpText = options->helpText;
}
