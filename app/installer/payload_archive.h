// The payload archive appended to the executable: its presence makes the program the installer.
#pragma once

#include "archive/archive_member.h"

#include <cstdio>

// The table of the executable's own archive, read once and kept (with the executable open as
// AppState::archiveFile); null when there is no archive.
const ArchiveMember* OpenPayloadArchive();

// Opens the archive at path for reading; when it cannot be opened, says so and ends the
// program with a failure code.
FILE* OpenArchiveFile(const char* path);
