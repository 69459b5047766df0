// Couplings that make one value out of several widgets, and the reading settings of lists.
#include "builder/records.h"
#include "builder/values.h"

#include <cstdio>

namespace {

// Relies on the order of the kind constants: those from SimpleKindTextInput to SimpleKindList
// count as inputs, so a kind added between them becomes one too.
bool isInputKind(const SimpleWidget* w) {
    return w->kind >= SimpleKindTextInput && w->kind <= SimpleKindList;
}

bool isList(const SimpleWidget* w) {
    return w->kind == SimpleKindList || w->kind == SimpleKindMultiList;
}

// The 0-based item (for a toggle the state) that `item` names, or -1 after reporting why not.
int pairedItemOf(SimpleWidget* master, int item, SimpleWidget* slave) {
    const char* m = master->name.c_str();
    const char* s = slave->name.c_str();
    const bool toggle = master->kind == SimpleKindToggle;
    // A toggle counts as two items, off as 1 and on as 2, which become 0 and 1 like its state.
    const int count = toggle ? 2 : static_cast<int>(master->items.size());
    // An item equal to count is valid because callers number from 1; 0 is let through for the
    // search below.
    if (item < 0 || item > count) {
        std::printf("SimpleComboInputPair(\"%s\",\"%s\") - Item=%d out of range\n", m, s, item);
        return -1;
    }
    if (item > 0)
        return item - 1;
    // Item 0 asks for the first blank value. For a menu or radio item that is an explicit empty
    // value, as "[]None" gives; an item without brackets has no value and does not match.
    for (int k = 0; k < count; ++k) {
        const bool blank =
            toggle ? (k == 0 ? master->offValue : master->onValue).empty()
                   : master->items[k].value.has_value() && master->items[k].value->empty();
        if (blank)
            return k;
    }
    std::printf(
        "SimpleComboInputPair(\"%s\",\"%s\") - Item=0 requires a blank option value - none found\n",
        m, s);
    return -1;
}

// `call` is the name of the public function, so that the messages show what the application
// called.
void setReadSelected(SimpleWidget* list, bool selectedOnly, const char* call) {
    if (list == nullptr) {
        std::printf("%s(NULL) - NULL not allowed\n", call);
        return;
    }
    if (!isList(list)) {
        std::printf("%s(\"%s\") - applies only to Scrolled Lists\n", call, list->name.c_str());
        return;
    }
    if (selectedOnly)
        list->flags |= SimpleReadSelected;
    else
        list->flags &= ~SimpleReadSelected;
}

// A null result tells the caller that no flag was changed, either for a null record or for a kind
// without a toolkit widget.
SimpleWidget* setSubordinate(SimpleWidget* w, bool on) {
    if (w == nullptr || !SimpleHasToolkitWidget(w->kind))
        return nullptr;
    if (on)
        w->flags |= SimpleSubordinate;
    else
        w->flags &= ~SimpleSubordinate;
    return w;
}

} // namespace

void SimpleComboInputPair(SimpleWidget* master, int item, SimpleWidget* slave) {
    if (master == nullptr || slave == nullptr)
        return;
    const int kind = master->kind;
    if (kind != SimpleKindRadioBox && kind != SimpleKindOptionMenu && kind != SimpleKindToggle) {
        std::printf("SimpleComboInputPair(\"%s\",\"%s\") - not implemented for object type=%d\n",
                    master->name.c_str(), slave->name.c_str(), kind);
        return;
    }
    // Resolved before anything is stored, so a refused pairing leaves an earlier one of the master
    // as it was.
    const int k = pairedItemOf(master, item, slave);
    if (k < 0)
        return;
    master->paired = slave;
    master->pairedItem = k;
    // The choice and toggle callbacks make the same call after a change. It is made once here so
    // that the new pair starts from the current choice or state.
    SimpleFollowChoice(master, kind == SimpleKindToggle ? master->state : master->choice);
    slave->flags |= SimpleSubordinate | SimplePaired;
}

void SimpleAppendInput(SimpleWidget* a, SimpleWidget* b, const char* separator) {
    if (a == nullptr || b == nullptr)
        return;
    // b is tested first, so when neither is an input the message names b.
    for (const SimpleWidget* w : {b, a})
        if (!isInputKind(w)) {
            std::printf(
                "SimpleAppendInput(\"%s\",\"%s\") - requires input widgets - \"%s\" is not\n",
                a->name.c_str(), b->name.c_str(), w->name.c_str());
            return;
        }
    a->appended = b;
    // Null leaves no separator set, while "" is stored as an empty one.
    if (separator != nullptr)
        a->appendedSeparator = separator;
    else
        a->appendedSeparator.reset();
    // b takes over the visibility that a has at the time of this call.
    if (a->flags & SimpleHidden)
        SimpleForceHide(b);
    else
        SimpleForceShow(b);
    b->flags |= SimpleSubordinate | SimpleAppended;
}

void SimpleSetReadAll(SimpleWidget* list) {
    setReadSelected(list, false, "SimpleSetReadAll");
}

void SimpleSetReadSelected(SimpleWidget* list) {
    setReadSelected(list, true, "SimpleSetReadSelected");
}

// As in SimpleAppendInput, null removes the setting and "" is a separator of its own.
void SimpleSetListSeparator(SimpleWidget* list, const char* separator) {
    if (list == nullptr)
        return;
    if (separator != nullptr)
        list->itemSeparator = separator;
    else
        list->itemSeparator.reset();
}

SimpleWidget* SimpleExcludeValue(SimpleWidget* record) {
    return setSubordinate(record, true);
}

SimpleWidget* SimpleIncludeValue(SimpleWidget* record) {
    return setSubordinate(record, false);
}
