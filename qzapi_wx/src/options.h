// Records the creation calls of the controls take beside the position record.
#pragma once

#include "qzapi_wx/src/types.h"

#include <string>

class qzWindowWidget;

// The options record ("extra"): help text shown when the mouse enters the widget.
struct qzOptions {
    const char* helpText = nullptr;
};

// Copies options->helpText (when given) into w's help text.
void qzApplyOptions(qzWindowWidget* w, const qzOptions* options);

// A new malloc'ed copy of s, released with qzFree.
char* qzCopyString(const std::string& s);

// Check boxes and radio buttons copy their label (QZR_NAME) into a buffer the caller passes as
// the out word; it must hold this many bytes.
constexpr size_t qzLabelBufferSize = 256;

// Copies s into buffer, cut at a character boundary to fit qzLabelBufferSize with its NUL.
void qzCopyToLabelBuffer(const std::string& s, char* buffer);
