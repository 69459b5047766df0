// One entry of the payload archive's table, and the list of them in table order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum ArchiveMemberType {
    ARCHIVE_DATA = 0, // carried data that the installer neither lists nor extracts
    ARCHIVE_DIRECTORY = 1,
    ARCHIVE_FILE = 2,
};

struct ArchiveMember {
    int type = ARCHIVE_FILE;
    uint32_t offset = 0; // where the data starts in the archive file
    uint32_t mode = 0;
    uint32_t size = 0; // 0 for directories
    std::string name;
    ArchiveMember* next = nullptr;
};

// Releases a whole member list; null is fine. Iterative, so long lists cannot exhaust the stack.
void archive_free_list(ArchiveMember* list);

struct ArchiveListDeleter {
    void operator()(ArchiveMember* list) const { archive_free_list(list); }
};
using ArchiveList = std::unique_ptr<ArchiveMember, ArchiveListDeleter>;
