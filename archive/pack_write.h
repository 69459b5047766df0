// Writing an archive: the member data from byte 0, then the table, its length and the magic.
#pragma once

#include "pack_spec.h"

#include <vector>

// Packs entries into the file at out_path, created or truncated. A source that cannot be opened
// (code 10) or is empty (code 11) is left out and noted in skipped; the table lists only what
// was written. 0, or the code of the failure that stopped packing (9, 12, 13, 14), in which case
// no output file is left behind.
int pack_write(const std::vector<PackEntry>& entries, const char* out_path,
               std::vector<PackProblem>& skipped, PackProblem& problem);
