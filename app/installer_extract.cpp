/*
 * Checks a typed directory, makes it current and extracts the marked members there. Members are
 * written relative to the current directory, so EnterTypedDirectory must succeed before
 * ExtractSelectedFiles runs. Failures of single members are shown and counted, and the remaining
 * members are still tried.
 */
#include "app/installer_extract.h"

#include "archive/archive_error.h"
#include "archive/archive_extract.h"
#include "platform/launch.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Reads the archive code's last error, so call it right after the failed extraction, before
// another archive call.
std::string ArchiveErrorLine() {
    return archive_error_text(archive_last_error());
}

// Extracts the wanted directories and the marked files in table order; the number of failures.
int ExtractMembers(const InstallerState& state, const PageDialogs& dialogs) {
    // One mark for each file member, in table order; directories have none.
    const std::vector<bool> marks = FileMemberMarks(state.table, state.display);
    const char* title = "RAVODU ARCHIVE EXTRACTION ERROR!";
    int errors = 0;
    size_t k = 0;
    for (const ArchiveMember* m = state.table; m; m = m->next) {
        if (m->type == ARCHIVE_DIRECTORY) {
            if (!IsDirectoryWanted(state.table, state.display, m->name))
                continue;
            if (archive_extract_member(state.archive, m) != 0) {
                ShowInstallerMessage(dialogs, {title,
                                               {"**** Warning couldn't create directory " + m->name,
                                                ArchiveErrorLine()}});
                ++errors;
            }
        } else if (m->type == ARCHIVE_FILE) {
            // k must advance for unmarked files too, or later marks would shift. With a directory,
            // a and b in the table and only b marked, a reads marks[0] (false) and b reads
            // marks[1] (true).
            if (!marks[k++])
                continue;
            if (archive_extract_member(state.archive, m) != 0) {
                ShowInstallerMessage(dialogs,
                                     {title,
                                      {"**** Warning couldn't extract desired file " + m->name,
                                       ArchiveErrorLine()}});
                ++errors;
            }
        }
    }
    return errors;
}

} // namespace

int ExtractSelectedFiles(const InstallerState& state, const PageDialogs& dialogs) {
    // The null tests come first, so the marks are counted only when there is a table.
    if (!state.table || !state.archive || CountMarkedFiles(state.table, state.display) == 0) {
        ShowInstallerMessage(
            dialogs, {"RAVODU ARCHIVE EXTRACTION", {"You have not chosen any files to extract."}});
        return 1;
    }
    int errors = ExtractMembers(state, dialogs);
    // Runs once after the whole pass, even when some members failed.
    archive_apply_modes(state.table);
    if (errors == 0)
        ShowInstallerMessage(dialogs, {"RAVODU ARCHIVE EXTRACTION SUCCESSFUL",
                                       {"There were no errors reported during extraction"}});
    else
        ShowInstallerMessage(
            dialogs, {"RAVODU ARCHIVE EXTRACTION WITH ERRORS!",
                      {"There were " + std::to_string(errors) + " error(s) during extraction."}});
    // Whether a file browser came up is not the extraction's concern.
    platform_launch(".", "", "", LaunchShow::Normal);
    return errors;
}

const DirectoryCheckTexts kExtractionDirectoryTexts = {
    "INVALID EXTRACTION DIRECTORY!", "You must select a valid directory for extraction.",
    "Cannot change to extraction directory:"};
const DirectoryCheckTexts kInstallationDirectoryTexts = {
    "INVALID INSTALLATION DIRECTORY!", "You must select a valid directory for installation.",
    "Cannot change to installation directory:"};

// The absolute path is taken before the change of directory: "out" typed in /home/u gives
// /home/u/out, whereas resolving it afterwards would give /home/u/out/out.
std::optional<std::string> EnterTypedDirectory(const std::optional<std::string>& typed,
                                               const DirectoryCheckTexts& texts,
                                               const PageDialogs& dialogs) {
    if (!typed || typed->empty()) {
        ShowInstallerMessage(dialogs, {texts.title, {texts.first_line}});
        return std::nullopt;
    }
    const std::string& dir = *typed;
    std::error_code ec;
    // Follows symbolic links, so a link to a directory is accepted. A status that cannot be
    // determined counts as not existing in the test below.
    fs::file_status st = fs::status(dir, ec);
    if (!fs::exists(st)) {
        ShowInstallerMessage(dialogs, {texts.title, {"Directory does not exist:", dir}});
        return std::nullopt;
    }
    if (!fs::is_directory(st)) {
        ShowInstallerMessage(dialogs, {texts.title, {"Not a directory:", dir}});
        return std::nullopt;
    }
    // Paths made from a relative directory must still hold once we stand inside it.
    std::string absolute = fs::absolute(dir, ec).string();
    // A successful absolute() clears ec, so the single test below covers a failure of either call.
    if (!ec)
        fs::current_path(dir, ec);
    if (ec) {
        ShowInstallerMessage(dialogs, {"CANNOT CD TO DIRECTORY", {texts.cd_line, dir}});
        return std::nullopt;
    }
    return absolute;
}

void ExtractToDirectory(const InstallerState& state, const PageDialogs& dialogs,
                        const std::optional<std::string>& typed) {
    if (EnterTypedDirectory(typed, kExtractionDirectoryTexts, dialogs))
        ExtractSelectedFiles(state, dialogs);
}
