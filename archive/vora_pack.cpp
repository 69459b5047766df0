// vora-pack SPEC ARCHIVE: packs the members listed in SPEC into ARCHIVE.
// Exit status: 0 packed, 1 packed with members left out, 2 nothing packed, 3 too large.
#include "archive/archive_error.h"
#include "archive/pack_files.h"
#include "build_info.h"
#include "pack_spec.h"
#include "pack_write.h"
#include "platform/last_error.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Runs one packing job from the command line. main settles the arguments, refuses a SPEC that is
// also ARCHIVE, has the spec read into entries and hands these to pack_write, which replaces
// ARCHIVE only on success. Each step runs only if the one before succeeded, and the first failure
// ends the run through report and an exit status. Sources left out are no failure: they gather in
// skipped and are reported once the archive is in place.
const char usage[] =
    "Usage: vora-pack SPEC ARCHIVE\n"
    "       vora-pack --help | --version\n"
    "\n"
    "Packs the members listed in SPEC into ARCHIVE: member data first, then the table, its\n"
    "length and the magic bytes. The first member is the program the payload belongs to.\n"
    "One member a line, '#' starts a comment:\n"
    "\n"
    "  file NAME MODE SOURCE   a file member holding the file SOURCE (the rest of the line)\n"
    "  data NAME MODE SOURCE   a data member, which the installer does not offer\n"
    "  dir  NAME MODE          a directory created on extraction\n"
    "\n"
    "MODE is octal (0755). A last data member, .payload.sha256, holds the SHA-256 digest of\n"
    "every member and of the table, which the installer checks before it extracts anything.\n"
    "\n"
    "ARCHIVE is written to ARCHIVE.vora-pack-XXXXXX, synced and renamed into place; what a\n"
    "killed run left under such a name is removed on the next run. An ARCHIVE that is SPEC or\n"
    "one of the sources is refused.\n"
    "\n"
    "Exit status: 0 packed, 1 packed with members left out, 2 nothing packed (ARCHIVE is\n"
    "left as it was), 3 too large: a member offset or size past 4 GiB, which the installer\n"
    "cannot read (nothing packed).\n";

// The exit status, as the usage text gives it.
enum PackExit : int {
    kExitPacked = 0,
    kExitPackedWithGaps = 1,
    kExitNothingPacked = 2,
    kExitTooLarge = 3,
};

// kind brings its own separator, so a warning reads "vora-pack: warning: ", then the text, then ":
// " and the detail if there is one.
void report(const char* kind, const PackProblem& p, bool with_system_text) {
    // A malformed spec line gets its wording here and leaves the archive's last error unset.
    const bool has_text = p.code != PACK_MALFORMED_LINE;
    if (has_text)
        archive_set_last_error(p.code);
    std::string line = std::string("vora-pack: ") + kind;
    line += has_text ? archive_error_text(p.code) : "malformed line in spec file";
    if (!p.detail.empty())
        line += ": " + p.detail;
    if (with_system_text)
        line += " (" + platform_last_error_text() + ")";
    fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        printf("vora-pack %s (%s)\n", kBuildVersion, kBuildDate);
        return 0;
    }
    if (argc != 3) {
        if (argc < 2)
            report("", {PACK_NULL_SPEC, {}}, false);
        fprintf(stderr, "usage: vora-pack SPEC ARCHIVE\n");
        return kExitNothingPacked;
    }
    // pack_write compares ARCHIVE with the members' sources only, so without this check the
    // finished archive could be renamed over the spec.
    if (pack_same_file(argv[1], argv[2])) {
        report("", {PACK_OUTPUT_IS_SOURCE, argv[1]}, false);
        return kExitNothingPacked;
    }
    std::vector<PackEntry> entries;
    PackProblem problem;
    if (pack_read_spec(argv[1], entries, problem) != ARCHIVE_OKAY) {
        report("", problem, problem.code == PACK_OPEN_SPEC_FAILED);
        return kExitNothingPacked;
    }
    std::vector<PackProblem> skipped;
    // System text is added only where a system call may have failed; the other codes are the
    // packer's own refusals.
    if (pack_write(entries, argv[2], skipped, problem) != ARCHIVE_OKAY) {
        report("", problem,
               problem.code == PACK_WRITE_FAILED || problem.code == PACK_OPEN_OUTPUT_FAILED);
        return problem.code == PACK_TOO_LARGE ? kExitTooLarge : kExitNothingPacked;
    }
    // A note keeps only code and path; by now the system error may belong to a later call, so it
    // is not printed.
    for (const auto& note : skipped)
        report("warning: ", note, false);
    // With three members of which one has an empty source, the archive holds two and the status is
    // 1.
    return skipped.empty() ? kExitPacked : kExitPackedWithGaps;
}
