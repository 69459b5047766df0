#include "app/page_list.h"

namespace {

// "[value]label" items: an empty value in front keeps a bracketed line whole.
std::string item_text(const std::string& line) {
    return !line.empty() && line.front() == '[' ? "[]" + line : line;
}

} // namespace

void ClearListLines(SimpleWidget* list) {
    if (list != nullptr && list->ClearItems != nullptr)
        list->ClearItems(list);
}

void ShowListLines(SimpleWidget* list, const std::vector<std::string>& lines) {
    ClearListLines(list);
    if (list == nullptr || list->InsertItem == nullptr)
        return;
    int n = 0;
    for (const std::string& line : lines)
        list->InsertItem(list, ++n, item_text(line).c_str());
}
