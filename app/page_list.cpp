/*
 * Empties, fills and scrolls list widgets, doing nothing for a null list, and sends verbatim lines
 * through the same append path as keyed items once they are escaped.
 */
#include "app/page_list.h"

#include "qzapi_wx/src/qzwxlist.h"

#include <algorithm>

namespace {

// An empty value in front keeps a bracketed line whole.
std::string item_text(const std::string& line) {
    // For example "[a]b" becomes "[][a]b": the empty pair is read as the key and "[a]b" remains as
    // the label.
    return !line.empty() && line.front() == '[' ? "[]" + line : line;
}

} // namespace

void AppendItems(SimpleWidget* list, const std::vector<std::string>& items) {
    if (!list)
        return;
    for (const std::string& item : items)
        list->InsertItem(list, 0, item.c_str());
}

void ClearItems(SimpleWidget* list) {
    if (list)
        list->ClearItems(list);
}

void ShowListLines(SimpleWidget* list, const std::vector<std::string>& lines) {
    std::vector<std::string> items;
    items.reserve(lines.size());
    for (const std::string& line : lines)
        items.push_back(item_text(line));
    ClearItems(list);
    AppendItems(list, items);
}

int TopItem(SimpleWidget* list) {
    return list && list->native ? qzListGetTopItem(list->native) : 0;
}

void ScrollToItem(SimpleWidget* list, int n) {
    const int count = list ? static_cast<int>(list->items.size()) : 0;
    // With 5 items, 9 becomes 5 and 0 becomes 1; clamp needs 1 <= count, hence the check for an
    // empty list.
    if (count > 0 && list->native)
        qzListSetTopItem(list->native, std::clamp(n, 1, count));
}
