// Writing an archive: the member data from byte 0, then the table, its length and the magic.
#pragma once

#include "pack_spec.h"

#include <string>
#include <vector>

// Packs entries into a new file beside out_path, with the digest member last (see
// archive_format.h), and renames it to out_path once complete and synced; temporaries that
// killed runs left beside out_path are removed first. A
// source that cannot be opened (code 10) or is empty (code 11) is left out and noted in
// skipped; the table lists only what was written. ARCHIVE_OKAY, or the code of the failure that
// stopped packing (9, 12, 13, 14), or of a refusal before anything was written: an output that is
// one of the sources (27), member data the reader could not address past 4 GiB (26). After a
// failure out_path is as it was.
ArchiveErrorCode pack_write(const std::vector<PackEntry>& entries, const char* out_path,
                            std::vector<PackProblem>& skipped, PackProblem& problem);
