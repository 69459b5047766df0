#include "qzapi_wx/src/options.h"

#include "qzapi_wx/src/widget.h"

#include <cstdlib>
#include <cstring>

void qzApplyOptions(qzWindowWidget* w, const qzOptions* options) {
    if (options != nullptr && options->helpText != nullptr)
        w->helpText = options->helpText;
}

char* qzCopyString(const std::string& s) {
    char* copy = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}
