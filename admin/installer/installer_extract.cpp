#include "admin/installer/installer_extract.h"

#include "archive/archive_error.h"
#include "archive/archive_extract.h"
#include "archive/archive_verify.h"
#include "platform/last_error.h"
#include "platform/launch.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string ArchiveErrorLine() {
    return archive_error_text(archive_last_error());
}

// A member that would land on the license file of the directory it is extracted into.
bool IsLicenseMember(const ArchiveMember& m) {
    fs::path p = fs::path(m.name).lexically_normal();
    if (!p.has_filename())
        p = p.parent_path();
    return p == kLicenseFileName;
}

bool LicenseIsHere() {
    return something_at(kLicenseFileName);
}

struct Extraction {
    int errors = 0;
    std::vector<const ArchiveMember*> kept; // members left out to keep the license in place
    std::vector<ArchiveStaged> staged;      // written beside their targets, not yet in place
    std::string first_failure;              // the member that failed first, and why
    std::string first_reason;
};

// Stages one member; a failure is reported and counted.
void StageOne(const InstallerState& state, const PageDialogs& dialogs, const ArchiveMember& m,
              const std::string& failure, Extraction& done) {
    // A payload may carry a license of its own; the installation's license always wins.
    if (IsLicenseMember(m) && LicenseIsHere()) {
        done.kept.push_back(&m);
        return;
    }
    ArchiveStaged staged;
    if (archive_stage_member(state.archive, &m, staged) == ARCHIVE_EXTRACT_OK) {
        done.staged.push_back(staged);
        return;
    }
    const std::string reason = ArchiveErrorLine();
    ShowMessageThrough(dialogs, {"RAVODU ARCHIVE EXTRACTION ERROR!", {failure + m.name, reason}});
    if (done.errors++ == 0) {
        done.first_failure = m.name;
        done.first_reason = reason + ": " + platform_last_error_text();
    }
}

// Stages the wanted directories and the marked files in table order.
Extraction StageMembers(const InstallerState& state, const PageDialogs& dialogs) {
    const std::vector<bool> marks = FileMemberMarks(state.table, state.display);
    Extraction done;
    size_t k = 0;
    for (const ArchiveMember* m = state.table; m; m = m->next) {
        if (m->type == ARCHIVE_DIRECTORY) {
            if (IsDirectoryWanted(state.table, state.display, m->name))
                StageOne(state, dialogs, *m, "**** Warning couldn't create directory ", done);
        } else if (m->type == ARCHIVE_FILE) {
            if (marks[k++])
                StageOne(state, dialogs, *m, "**** Warning couldn't extract desired file ", done);
        }
    }
    return done;
}

// Puts every staged file in its place; a rename that fails is reported and counted.
void CommitMembers(const PageDialogs& dialogs, Extraction& done) {
    for (const ArchiveStaged& staged : done.staged) {
        if (archive_commit_member(staged) == ARCHIVE_EXTRACT_OK)
            continue;
        ShowMessageThrough(dialogs,
                           {"RAVODU ARCHIVE EXTRACTION ERROR!",
                            {"**** Warning couldn't extract desired file " + staged.member->name,
                             ArchiveErrorLine()}});
        archive_discard_member(staged);
        ++done.errors;
    }
}

void DiscardMembers(const Extraction& done) {
    for (const ArchiveStaged& staged : done.staged)
        archive_discard_member(staged);
}

PageMessage ExtractionReport(const Extraction& done) {
    PageMessage report = done.errors == 0
                             ? PageMessage{"RAVODU ARCHIVE EXTRACTION SUCCESSFUL",
                                           {"There were no errors reported during extraction"}}
                             : PageMessage{"RAVODU ARCHIVE EXTRACTION WITH ERRORS!",
                                           {"There were " + std::to_string(done.errors) +
                                            " error(s) during extraction."}};
    if (!done.kept.empty()) {
        std::error_code ec;
        report.lines.push_back("The existing license file was kept, not replaced:");
        report.lines.push_back((fs::current_path(ec) / kLicenseFileName).string());
    }
    return report;
}

// What a refused extraction left: nothing of it, and the files that were there.
PageMessage NothingChangedReport(const Extraction& done) {
    return {"RAVODU ARCHIVE NOT EXTRACTED",
            {"Extraction stopped at " + done.first_failure + ":", done.first_reason,
             "No file was changed: the files already there were kept as they were."}};
}

// Whether the payload's bytes are as its table and digests say; a box names the first member
// that is not, and nothing is extracted then.
bool PayloadIsWhole(const InstallerState& state, const PageDialogs& dialogs) {
    const ArchiveMember* bad = nullptr;
    if (archive_verify(state.archive, state.table, &bad) != ARCHIVE_VERIFY_REFUSED)
        return true;
    ShowMessageThrough(dialogs, {"RAVODU ARCHIVE DAMAGED!",
                                 {bad ? "The payload is damaged at member " + bad->name
                                      : std::string("The payload's table cannot be read again"),
                                  ArchiveErrorLine(), "Nothing was extracted."}});
    return false;
}

} // namespace

ExtractionResult ExtractMarkedFiles(const InstallerState& state, const PageDialogs& dialogs,
                                    ExtractionScope scope,
                                    const std::function<void()>& before_commit) {
    if (!state.table || !state.archive || CountMarkedFiles(state.table, state.display) == 0) {
        PageMessage none{"RAVODU ARCHIVE EXTRACTION",
                         {"You have not chosen any files to extract."}};
        ShowMessageThrough(dialogs, none);
        return {1, none.title};
    }
    if (!PayloadIsWhole(state, dialogs))
        return {1, "RAVODU ARCHIVE DAMAGED!"};
    Extraction done = StageMembers(state, dialogs);
    if (done.errors > 0 && scope == ExtractionScope::whole_installation) {
        DiscardMembers(done);
        ShowMessageThrough(dialogs, ExtractionReport(done));
        PageMessage nothing = NothingChangedReport(done);
        ShowMessageThrough(dialogs, nothing);
        return {done.errors, nothing.title};
    }
    if (before_commit)
        before_commit();
    CommitMembers(dialogs, done);
    // Files got their modes as they were written; the folders get theirs now. The kept
    // license keeps its mode as well as its bytes.
    archive_apply_modes(state.table, [&done](const ArchiveMember& m) {
        return std::find(done.kept.begin(), done.kept.end(), &m) != done.kept.end();
    });
    PageMessage report = ExtractionReport(done);
    ShowMessageThrough(dialogs, report);
    // Whether a file browser came up is not the extraction's concern.
    if (state.open_folder)
        platform_launch(".", "", "", LaunchShow::Normal);
    return {done.errors, report.title};
}

int ExtractSelectedFiles(const InstallerState& state, const PageDialogs& dialogs,
                         ExtractionScope scope, const std::function<void()>& before_commit) {
    return ExtractMarkedFiles(state, dialogs, scope, before_commit).errors;
}

const DirectoryCheckTexts kExtractionDirectoryTexts = {
    "INVALID EXTRACTION DIRECTORY!", "You must select a valid directory for extraction.",
    "Cannot change to extraction directory:"};
const DirectoryCheckTexts kInstallationDirectoryTexts = {
    "INVALID INSTALLATION DIRECTORY!", "You must select a valid directory for installation.",
    "Cannot change to installation directory:"};

EnteredDirectory EnterDirectory(const std::optional<std::string>& typed,
                                const DirectoryCheckTexts& texts) {
    if (!typed || typed->empty())
        return {std::nullopt, {texts.title, {texts.first_line}}};
    const std::string& dir = *typed;
    std::error_code ec;
    fs::file_status st = fs::status(dir, ec);
    if (!fs::exists(st))
        return {std::nullopt, {texts.title, {"Directory does not exist:", dir}}};
    if (!fs::is_directory(st))
        return {std::nullopt, {texts.title, {"Not a directory:", dir}}};
    // Paths made from a relative directory must still hold once we stand inside it.
    std::string absolute = fs::absolute(dir, ec).string();
    if (!ec)
        fs::current_path(dir, ec);
    if (ec)
        return {std::nullopt, {"CANNOT CD TO DIRECTORY", {texts.cd_line, dir}}};
    return {absolute, {}};
}

std::optional<std::string> EnterTypedDirectory(const std::optional<std::string>& typed,
                                               const DirectoryCheckTexts& texts,
                                               const PageDialogs& dialogs) {
    EnteredDirectory entered = EnterDirectory(typed, texts);
    if (!entered.path)
        ShowMessageThrough(dialogs, entered.refusal);
    return entered.path;
}

void ExtractToDirectory(const InstallerState& state, const PageDialogs& dialogs,
                        const std::optional<std::string>& typed) {
    if (EnterTypedDirectory(typed, kExtractionDirectoryTexts, dialogs))
        ExtractSelectedFiles(state, dialogs);
}
