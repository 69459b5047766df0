// Reading the table at the end of a payload archive.
#pragma once

#include "archive/archive_member.h"

// The member list of the archive file at path, in table order with the data offsets filled in,
// or null with archive_last_error() set (some malformed tables leave the code unchanged).
// The caller owns the list (archive_free_list or ArchiveList).
ArchiveMember* archive_read_table(const char* path);
