// Checking a payload's bytes before anything of it is extracted.
#pragma once

#include "archive/archive_member.h"

#include <cstdio>

enum ArchiveVerifyResult : int {
    ARCHIVE_VERIFY_REFUSED = -1,      // archive_last_error() says why
    ARCHIVE_VERIFY_DIGESTS_MATCH = 0, // laid out as its table says, and every digest matches
    ARCHIVE_VERIFY_NO_DIGESTS = 1,    // laid out as its table says; it carries no digests
};

// Checks the archive file (open for binary reading; its position moves) against list, its
// table as archive_read_table gave it: the members' data must account exactly for the bytes
// before the table, each member's starting where the one before it ends, from byte 0, and the
// last ending where the table begins; and when the archive carries digests, the data of every
// member and the table itself must match them. On a refusal *bad_member, when bad_member is
// given, is the first member whose bytes are wrong (the digest member for the table), or null
// when the archive's trailer cannot be read again.
ArchiveVerifyResult archive_verify(FILE* archive, const ArchiveMember* list,
                                   const ArchiveMember** bad_member);
