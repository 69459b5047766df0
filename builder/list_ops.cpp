// Item operations of scrolled lists on the record's items and marks.
#include "builder/label_arg.h"
#include "builder/widget_ops.h"
#include "qzapi_wx/src/qzwxlist.h"

#include <algorithm>

namespace {

int itemCount(const SimpleWidget* w) {
    return static_cast<int>(w->items.size());
}

bool inRange(const SimpleWidget* w, int n) {
    return n >= 1 && n <= itemCount(w);
}

// Numbers out of range are clamped, not refused: with 5 items, 0 means item 1 and 9 means item 5.
void selectItem(SimpleWidget* w, int n, int on) {
    if (w->items.empty())
        return;
    n = std::clamp(n, 1, itemCount(w));
    const bool single = w->kind == SimpleKindList;
    // In a single list a mark goes away here only when another item takes it, so switching one off
    // is ignored.
    if (single && !on)
        return;
    if (single)
        for (SimpleItem& item : w->items)
            item.selected = 0;
    if (w->native != nullptr && on)
        qzListSelect(w->native, n, false);
    else if (w->native != nullptr)
        qzListDeselect(w->native, n);
    w->items[n - 1].selected = on ? 1 : 0;
}

// Gives -1 for a number out of range, so callers must compare with 1 rather than test for
// non-zero.
int isSelected(SimpleWidget* w, int n) {
    return inRange(w, n) ? w->items[n - 1].selected : -1;
}

// Returns a number from 1, or 0 when no item from `from` on is marked. Passing the last result
// plus 1 walks through the marks in order.
int nextSelected(SimpleWidget* w, int from) {
    for (int n = std::max(from, 1); n <= itemCount(w); ++n)
        if (w->items[n - 1].selected)
            return n;
    return 0;
}

void insertItem(SimpleWidget* w, int n, const char* itemText) {
    SimpleItem item = SimpleParseItem(itemText);
    // A position outside 1 to the item count means append, so 0 and count + 1 both do. It is
    // decided before the items change, so that widget and record follow the same choice.
    const bool append = !inRange(w, n);
    // Pages append line after line (thousands of jobs): the toolkit inserts such a run at once.
    if (w->native != nullptr && append)
        qzListAppendDeferred(w->native, item.label.c_str());
    else if (w->native != nullptr)
        qzListAddItem(w->native, item.label.c_str(), n);
    if (append)
        w->items.push_back(std::move(item));
    else
        w->items.insert(w->items.begin() + (n - 1), std::move(item));
}

void deleteItems(SimpleWidget* w, int n, int k) {
    if (!inRange(w, n))
        return;
    // At least one item goes, and at most those up to the end: with 5 items, n = 4 and k = 9 give
    // k = 2.
    k = std::clamp(k, 1, itemCount(w) - n + 1);
    if (w->native != nullptr)
        qzListDeleteItems(w->native, k, n);
    const auto first = w->items.begin() + (n - 1);
    w->items.erase(first, first + k);
}

void replaceItem(SimpleWidget* w, int n, const char* itemText) {
    if (!inRange(w, n))
        return;
    SimpleItem& item = w->items[n - 1];
    // Parsing builds a fresh item, so the old mark has to be carried over by hand.
    const int mark = item.selected;
    item = SimpleParseItem(itemText);
    item.selected = mark;
    if (w->native != nullptr)
        qzListReplaceItem(w->native, item.label.c_str(), n);
}

void clearItems(SimpleWidget* w) {
    if (w->native != nullptr)
        qzListClear(w->native);
    w->items.clear();
}

} // namespace

void SimpleSetListOperations(SimpleWidget* w) {
    w->SelectItem = selectItem;
    w->IsSelected = isSelected;
    w->NextSelected = nextSelected;
    w->InsertItem = insertItem;
    w->DeleteItems = deleteItems;
    w->ReplaceItem = replaceItem;
    w->ClearItems = clearItems;
}
