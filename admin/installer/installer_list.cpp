/*
 * Turns the member table into list rows and reads the user's choices back out of them. A row's
 * first five characters are the only record of its mark, so toggling rewrites the text and
 * counting parses it. Rows carry no link to their member: they match by position, two headings and
 * then the file members in table order, so items must come from the same table and keep their
 * order.
 */
#include "admin/installer/installer_list.h"

#include <algorithm>
#include <cstdio>

namespace {

const char kHeadingKey[] = "+";
// Both prefixes are this long, so swapping them never shifts the size and name columns.
constexpr size_t kMarkLength = 5;

std::string FileLineText(const ArchiveMember& m) {
    char size[16];
    snprintf(size, sizeof size, "%10u", static_cast<unsigned>(m.size));
    return std::string(kMarkedPrefix) + "   " + size + "  " + m.name;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::vector<ArchiveListItem> ArchiveDisplayItems(const ArchiveMember* table) {
    std::vector<ArchiveListItem> items;
    for (const ArchiveMember* m = table; m; m = m->next) {
        if (m->type != ARCHIVE_FILE)
            continue;
        // The headings wait for the first file member, so a table without one gives an empty list.
        if (items.empty()) {
            items.push_back({kHeadingKey, "EXTRACT       SIZE  NAME"});
            items.push_back({kHeadingKey, "-------  ---------  ------------------------"});
        }
        items.push_back({m->name, FileLineText(*m)});
    }
    return items;
}

std::string ArchiveItemSource(const ArchiveListItem& item) {
    return "[" + item.key + "]" + item.text;
}

bool IsMarked(const ArchiveListItem& item) {
    return StartsWith(item.text, kMarkedPrefix);
}

int ToggleArchiveEntry(std::vector<ArchiveListItem>& items, const std::vector<int>& selected) {
    if (selected.empty())
        return 0;
    int n = selected.front();
    // Item numbers start at 1: with 5 items, 1 to 5 pass, and 5 is index 4.
    if (n < 1 || static_cast<size_t>(n) > items.size())
        return 0;
    std::string& text = items[n - 1].text;
    if (StartsWith(text, kMarkedPrefix))
        text.replace(0, kMarkLength, kUnmarkedPrefix);
    else if (StartsWith(text, kUnmarkedPrefix))
        text.replace(0, kMarkLength, kMarkedPrefix);
    // A heading matches neither prefix, so its number is returned with its text unchanged.
    return n;
}

std::vector<bool> FileMemberMarks(const ArchiveMember* table,
                                  const std::vector<ArchiveListItem>& items) {
    std::vector<bool> marks;
    for (const ArchiveMember* m = table; m; m = m->next) {
        if (m->type != ARCHIVE_FILE)
            continue;
        // File member k (from 0) is item 3 + k, index 2 + k.
        size_t index = 2 + marks.size();
        // A member without a row counts as unmarked.
        marks.push_back(index < items.size() && IsMarked(items[index]));
    }
    return marks;
}

int CountMarkedFiles(const ArchiveMember* table, const std::vector<ArchiveListItem>& items) {
    std::vector<bool> marks = FileMemberMarks(table, items);
    return static_cast<int>(std::count(marks.begin(), marks.end(), true));
}

int IsDirectoryWanted(const ArchiveMember* table, const std::vector<ArchiveListItem>& items,
                      const std::string& name) {
    // The slash keeps "doc" from matching "docs/a.txt".
    const std::string prefix = name + "/";
    std::vector<bool> marks = FileMemberMarks(table, items);
    size_t k = 0;
    for (const ArchiveMember* m = table; m; m = m->next) {
        if (m->type != ARCHIVE_FILE)
            continue;
        // k advances before the mark is tested, so unmarked members keep it in step too.
        if (marks[k++] && StartsWith(m->name, prefix))
            return 1;
    }
    return 0;
}
