#include "builder/widget_ops.h"

#include "builder/records.h"
#include "qzapi_wx/src/wxapi.h"

#include <algorithm>

void SimpleTextSetText(SimpleWidget* w, const char* text) {
    if (text == nullptr)
        w->keptText.reset();
    else
        w->keptText = text;
}

std::optional<std::string> SimpleTextGetText(SimpleWidget* w) {
    return w->keptText;
}

void SimpleChoiceSetSelection(SimpleWidget* w, int n) {
    const int count = static_cast<int>(w->items.size());
    n = std::max(std::min(n, count), 1);
    w->choice = n - 1;
    SimpleFollowChoice(w, w->choice);
}

int SimpleChoiceGetSelection(SimpleWidget* w) {
    // Only the live widget knows the user's choice; a record not yet realized has none.
    (void)w;
    return -1;
}

void SimpleToggleSetState(SimpleWidget* w, int v) {
    w->state = v != 0;
    if (w->native != nullptr)
        qzSetValue(w->native, QZR_STATE, v);
    SimpleFollowChoice(w, v);
}

int SimpleToggleGetState(SimpleWidget* w) {
    if (w->native == nullptr)
        return -1;
    qzWord value = 0;
    qzGetValue(w->native, QZR_STATE, &value);
    w->state = static_cast<int>(value);
    return w->state;
}
