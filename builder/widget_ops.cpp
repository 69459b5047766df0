/*
 * Reads and sets a text field, choice or toggle through its record, with or without a native
 * widget. Text lives in the record until that widget exists and in the widget afterwards. Choices
 * and toggles are stored in the record, written to a live widget too, and then passed to
 * SimpleFollowChoice.
 */
#include "builder/widget_ops.h"

#include "builder/records.h"
#include "qzapi_wx/src/qzpulldown.h"
#include "qzapi_wx/src/qzwindows.h"
#include "qzapi_wx/src/qzwxbuttons.h"
#include "qzapi_wx/src/wxapi.h"

#include <algorithm>

void SimpleTextSetText(SimpleWidget* w, const char* text) {
    if (w->native != nullptr)
        qzSetText(w->native, text != nullptr ? text : "");
    else if (text == nullptr)
        w->keptText.reset();
    else
        w->keptText = text;
}

std::optional<std::string> SimpleTextGetText(SimpleWidget* w) {
    if (w->native == nullptr)
        return w->keptText;
    char* text = qzGetText(w->native);
    // The copy must be made before qzFree releases the toolkit's string.
    std::string copy = text != nullptr ? text : "";
    qzFree(text);
    return copy;
}

void SimpleChoiceSetSelection(SimpleWidget* w, int n) {
    const int count = static_cast<int>(w->items.size());
    // With 3 items, 0 becomes 1 and 9 becomes 3. The outer max also gives 1 when there are no
    // items, so choice never goes negative.
    n = std::max(std::min(n, count), 1);
    w->choice = n - 1;
    if (w->native != nullptr && w->kind == SimpleKindRadioBox)
        qzRadioSet(w->native, w->choice);
    else if (w->native != nullptr)
        qzSetSelection(w->native, w->choice);
    SimpleFollowChoice(w, w->choice);
}

int SimpleChoiceGetSelection(SimpleWidget* w) {
    // Only the live widget knows the user's choice; a record not yet realized has none.
    if (w->native == nullptr)
        return -1;
    // The toolkit counts from 0: native index 2 is returned as 3.
    return (w->kind == SimpleKindRadioBox ? qzRadioGet(w->native) : qzGetSelection(w->native)) + 1;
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
