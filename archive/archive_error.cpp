/*
 * Keeps the calling thread's last archive error code and turns codes into texts. The code starts
 * as ARCHIVE_OKAY and changes only through archive_set_last_error; looking up a text neither reads
 * nor changes it.
 */
#include "archive/archive_error.h"

#include <array>

namespace {

thread_local ArchiveErrorCode last_code = ARCHIVE_OKAY;

// A code is its text's position, so the order must follow ArchiveErrorCode: 33 texts for codes 0
// to 32. A new code needs its text in the matching place and a larger size here; a size raised
// without a text leaves a null pointer that the range check lets through.
constexpr std::array<const char*, 33> texts = {
    "okay",
    "no entries found in the archive table",
    "could not open the archive file to read the table",
    "does not appear to be an archive -- no table",
    "can't stat specified archive file",
    "internal error - NULL archive file name specified",
    "bad parameters in archive table",
    "file is not an archive",
    "error while reading archive table",
    "write error while packing archive",
    "ignoring missing file to be archived",
    "ignoring 0 length file to be archive",
    "couldn't open archive for writing",
    "user error - NULL archive list specified",
    "no files/directories found in spec file",
    "couldn't open spec file",
    "user error - NULL spec file specified",
    "cannot create named directory",
    "cannot delete object to create a directory",
    "cannot remove directory by same name to create a file",
    "cannot extract a zero-length file",
    "seek file on archive while extracting",
    "failed to open target file while extracting",
    "read failed on archive while extracting",
    "write failed to target while extracting",
    "member path is absolute, contains '..' or leads through a symbolic link",
    "archive too large - member offset or size past 4 GiB",
    "archive would replace one of its own sources",
    "member data does not lie where the table says - gap or overlap before the table",
    "member data does not match its SHA-256 digest",
    "archive table does not match its SHA-256 digest",
    "archive digests are malformed",
    "cannot compute SHA-256 digests to check the archive",
};

} // namespace

const char* archive_error_text(int code) {
    // Catches PACK_MALFORMED_LINE, which is -1, as well as codes from 33 up.
    if (code < 0 || code >= static_cast<int>(texts.size()))
        return "unknown error";
    return texts[code];
}

ArchiveErrorCode archive_last_error() {
    return last_code;
}

void archive_set_last_error(ArchiveErrorCode code) {
    last_code = code;
}
