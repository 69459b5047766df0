// The installer's archive list as data: one heading pair, then one line per file member whose
// mark ("  YES" / "  NO ") says whether the member is extracted.
#pragma once

#include "archive/archive_member.h"

#include <string>
#include <vector>

// One item of the list: its key (the bracketed part of its source) and its shown text.
struct ArchiveListItem {
    std::string key;
    std::string text;
};

inline constexpr char kMarkedPrefix[] = "  YES";
inline constexpr char kUnmarkedPrefix[] = "  NO ";

// The items for a member table: nothing when it has no file member.
std::vector<ArchiveListItem> ArchiveDisplayItems(const ArchiveMember* table);

// The text the list is given for an item: "[" key "]" and the shown text.
std::string ArchiveItemSource(const ArchiveListItem& item);

bool IsMarked(const ArchiveListItem& item);

// Flips the mark of the first selected item (1-based numbers); a heading keeps its text.
// Returns the item the list must replace by its source and deselect, 0 when none was selected
// or the number lies outside the list.
int ToggleArchiveEntry(std::vector<ArchiveListItem>& items, const std::vector<int>& selected);

// Whether each file member of the table, in table order, is marked.
std::vector<bool> FileMemberMarks(const ArchiveMember* table,
                                  const std::vector<ArchiveListItem>& items);

int CountMarkedFiles(const ArchiveMember* table, const std::vector<ArchiveListItem>& items);

// 1 when some marked file member's name begins with name and "/", else 0.
int IsDirectoryWanted(const ArchiveMember* table, const std::vector<ArchiveListItem>& items,
                      const std::string& name);
