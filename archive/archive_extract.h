// Extracting members of a payload archive below the current directory, and their modes.
#pragma once

#include "archive/archive_member.h"

#include <cstdio>
#include <functional>
#include <string>

enum ArchiveExtractResult : int {
    ARCHIVE_EXTRACT_OK = 0,
    ARCHIVE_EXTRACT_NULL = -1,
    ARCHIVE_EXTRACT_NO_DIRECTORY = -2,
    ARCHIVE_EXTRACT_EMPTY = -3,
    ARCHIVE_EXTRACT_SEEK = -4,
    ARCHIVE_EXTRACT_TARGET = -5,
    ARCHIVE_EXTRACT_UNSAFE = -6, // absolute, "..", or through a symbolic link: code 25
    ARCHIVE_EXTRACT_INCOMPLETE = -7,
};

// A file member written whole beside its target, not yet in its place.
struct ArchiveStaged {
    const ArchiveMember* member = nullptr;
    std::string part; // the new file's name in the target's folder; empty for a directory
};

// Copies a file member out of archive (open for binary reading, owned by the caller) to a new
// hidden file beside member->name (relative to the current directory), created exclusively and
// never through a link, with its final permission bits (mode & 0777) and synced: what is at
// member->name itself does not change. A directory member is made at once (an existing one
// kept). A failure leaves no new file; it sets archive_last_error().
ArchiveExtractResult archive_stage_member(FILE* archive, const ArchiveMember* member,
                                          ArchiveStaged& staged);

// Renames a staged file over its target (a link there is replaced, an empty directory removed
// first) and syncs the folder.
ArchiveExtractResult archive_commit_member(const ArchiveStaged& staged);

// Removes a staged file; its target stays as it was.
void archive_discard_member(const ArchiveStaged& staged);

// Copies one member out of archive (open for binary reading, owned by the caller) to
// member->name relative to the current directory. Parent directories are not created: a
// directory member must come before the members inside it. A symbolic link at the target is
// replaced, never followed: staged and committed at once, so that the target is wholly old or
// wholly new at every moment. A failure sets archive_last_error().
ArchiveExtractResult archive_extract_member(FILE* archive, const ArchiveMember* member);

// Sets every member's permission bits (mode & 0777), the last member first, except for the
// members skip gives true for; failures are ignored, and unsafe names and symbolic links are
// skipped.
void archive_apply_modes(const ArchiveMember* list,
                         const std::function<bool(const ArchiveMember&)>& skip = {});
