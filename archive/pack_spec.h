// The packing tool's spec file: one member a line, in archive order.
//
//   file NAME MODE SOURCE    a file member (type 2); SOURCE is the rest of the line
//   data NAME MODE SOURCE    a data member (type 0) that the installer does not offer
//   dir  NAME MODE           a directory member (type 1)
//
// MODE is octal (0755). Empty lines and lines starting with '#' are skipped.
#pragma once

#include "archive/archive_error.h"

#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
    int type = 2;
    std::string name;
    uint32_t mode = 0;
    std::string source; // empty for directories
};

// What went wrong, when the result is not 0.
struct PackProblem {
    ArchiveErrorCode code = ARCHIVE_OKAY; // one of 9 to 16, or PACK_MALFORMED_LINE
    std::string detail;                   // the path or line concerned
};

// Reads the entries of the spec file at path (null: code 16). ARCHIVE_OKAY, or the failure's
// code.
ArchiveErrorCode pack_read_spec(const char* path, std::vector<PackEntry>& entries,
                                PackProblem& problem);

// Parses one line; false when it is malformed. Skipped lines give true and no entry.
bool pack_parse_line(const std::string& line, std::vector<PackEntry>& entries);
