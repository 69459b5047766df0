// The archive layer's error code and its texts.
//
// Like the platform's last error (platform/last_error.h), the code is the calling thread's own:
// an operation that fails sets it, reading it changes nothing, and it stays until the thread's
// next failure sets another (the packing tool and tests also set it themselves).
#pragma once

enum ArchiveErrorCode : int {
    ARCHIVE_OKAY = 0,
    ARCHIVE_NO_ENTRIES = 1,
    ARCHIVE_OPEN_FAILED = 2,
    ARCHIVE_NO_TABLE = 3,
    ARCHIVE_STAT_FAILED = 4,
    ARCHIVE_NULL_NAME = 5,
    ARCHIVE_BAD_TABLE = 6,
    ARCHIVE_NOT_ARCHIVE = 7,
    ARCHIVE_TABLE_READ_FAILED = 8,
    // 9 to 16 belong to the packing tool.
    PACK_WRITE_FAILED = 9,
    PACK_MISSING_FILE = 10,
    PACK_EMPTY_FILE = 11,
    PACK_OPEN_OUTPUT_FAILED = 12,
    PACK_NULL_LIST = 13,
    PACK_NO_MEMBERS = 14,
    PACK_OPEN_SPEC_FAILED = 15,
    PACK_NULL_SPEC = 16,
    // A line of the packing tool's spec file that is no entry; it has no text of its own.
    PACK_MALFORMED_LINE = -1,
    ARCHIVE_MKDIR_FAILED = 17,
    ARCHIVE_DELETE_FOR_DIR_FAILED = 18,
    ARCHIVE_REMOVE_DIR_FAILED = 19,
    ARCHIVE_EMPTY_FILE = 20,
    ARCHIVE_SEEK_FAILED = 21,
    ARCHIVE_OPEN_TARGET_FAILED = 22,
    ARCHIVE_READ_FAILED = 23,
    ARCHIVE_WRITE_FAILED = 24,
    // A member that would land outside the extraction directory.
    ARCHIVE_UNSAFE_PATH = 25,
    // Packing refusals: data the reader could not address, an archive that would replace a
    // file it is made from.
    PACK_TOO_LARGE = 26,
    PACK_OUTPUT_IS_SOURCE = 27,
    // A payload whose bytes are not what was packed, found before anything is extracted.
    ARCHIVE_BAD_LAYOUT = 28,
    ARCHIVE_DIGEST_MISMATCH = 29,
    ARCHIVE_TABLE_DIGEST_MISMATCH = 30,
    ARCHIVE_BAD_DIGESTS = 31,
    ARCHIVE_NO_DIGEST_LIBRARY = 32,
};

// The text of a code; "unknown error" for codes without one. The texts are constants.
const char* archive_error_text(int code);

ArchiveErrorCode archive_last_error();

// Used by the layer itself and by the packing tool.
void archive_set_last_error(ArchiveErrorCode code);
