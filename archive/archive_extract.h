// Extracting members of a payload archive below the current directory, and their modes.
#pragma once

#include "archive/archive_member.h"

#include <cstdio>
#include <functional>

enum ArchiveExtractResult {
    ARCHIVE_EXTRACT_OK = 0,
    ARCHIVE_EXTRACT_NULL = -1,
    ARCHIVE_EXTRACT_NO_DIRECTORY = -2,
    ARCHIVE_EXTRACT_EMPTY = -3,
    ARCHIVE_EXTRACT_SEEK = -4,
    ARCHIVE_EXTRACT_TARGET = -5,
    ARCHIVE_EXTRACT_UNSAFE = -6, // absolute, "..", or through a symbolic link: code 25
    ARCHIVE_EXTRACT_INCOMPLETE = -7,
};

// Copies one member out of archive (open for binary reading, owned by the caller) to
// member->name relative to the current directory. Parent directories are not created: a
// directory member must come before the members inside it. A symbolic link at the target is
// replaced, never followed. Returns one of ArchiveExtractResult, with archive_last_error() set.
int archive_extract_member(FILE* archive, const ArchiveMember* member);

// Sets every member's permission bits (mode & 0777), the last member first, except for the
// members skip gives true for; failures are ignored, and unsafe names and symbolic links are
// skipped.
void archive_apply_modes(const ArchiveMember* list,
                         const std::function<bool(const ArchiveMember&)>& skip = {});
