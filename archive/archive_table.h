// Reading the table at the end of a payload archive.
#pragma once

#include "archive/archive_member.h"

#include <cstdint>
#include <cstdio>

// The member list of the archive file at path, in table order with the data offsets filled in,
// or null with archive_last_error() set (some malformed tables leave the code unchanged).
// The caller owns the list (archive_free_list or ArchiveList).
ArchiveMember* archive_read_table(const char* path);

// The table length that the trailer of the open archive file of file_size bytes gives, or -1
// with the code set as the trailer demands (no new code for a failed seek).
int64_t archive_read_trailer(FILE* archive, uint64_t file_size);
