#include "admin/request/license_file.h"

#include "admin/texts/message_texts.h"
#include "platform/last_error.h"
#include "platform/path.h"
#include "platform/whole_file.h"
#include "service/license_service.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

using Lines = std::vector<std::string>;

constexpr int kLastBackup = 999;
const char kLicenseName[] = "server_data";
// Hidden, and outside the backup names and the import filter.
const char kNewLicenseName[] = ".server_data.new";
const char kNotText[] = "It is not text: it holds a NUL byte or a control character.";

// dir as LicenseInstallDir gives it: its separator comes back, also for the root.
std::string license_path(const std::string& dir) {
    return dir + platform_separator + kLicenseName;
}

std::string backup_path(const std::string& dir, int n) {
    return license_path(dir) + "." + std::to_string(n);
}

// A dangling link counts as taken: a backup must never land on anything already there.
bool taken(const std::string& path) {
    return something_at(path);
}

std::optional<std::string> first_free_backup(const std::string& dir) {
    for (int n = 1; n <= kLastBackup; ++n) {
        std::string path = backup_path(dir, n);
        if (!taken(path))
            return path;
    }
    return std::nullopt;
}

// Lines read from a file lose one line feed and then one carriage return each. Whole lines are
// kept, however long, so that a license line is never split in two.
Lines lines_of(const std::string& text) {
    Lines lines = SplitLicenseText(text);
    if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\r' &&
        text.back() != '\n')
        lines.back().pop_back();
    return lines;
}

std::optional<Lines> read_lines(const std::string& path) {
    std::optional<std::string> text = read_whole_file(path);
    if (!text)
        return std::nullopt;
    return lines_of(*text);
}

void tell(const PageDialogs& d, std::string title, Lines lines) {
    d.message(PageMessage{std::move(title), std::move(lines)});
}

std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

ActionOutcome cannot_write(const PageDialogs& d, const std::string& license) {
    const int code = platform_last_error().code;
    tell(d, "IMPORT FILE", {"Cannot open license file for writing:", license, LastErrorText()});
    return action_failed("IMPORT FILE", code);
}

// The backup to make, an empty string for none, or nothing, with *outcome set, when the user
// or the names refuse.
std::optional<std::string> agree_backup(const std::string& dir, const PageDialogs& d,
                                        ActionOutcome* outcome) {
    std::string license = license_path(dir);
    if (!taken(license)) {
        tell(d, "IMPORT LICENSE", {"Creating new license file:", license});
        return std::string();
    }
    // A link or anything else but a file under the license's name is nobody's license.
    if (!regular_file_mode(license)) {
        *outcome = cannot_write(d, license);
        return std::nullopt;
    }
    std::optional<std::string> backup = first_free_backup(dir);
    if (!backup) {
        // Overwriting without a backup would lose the license in use.
        tell(d, "IMPORT LICENSE",
             {"No backup name is free for", license, "server_data.1 to server_data.999 all exist.",
              "Nothing was changed."});
        *outcome = action_failed("IMPORT LICENSE");
        return std::nullopt;
    }
    if (!d.question(
            PageMessage{"MODIFY LICENSE FILE", {"Confirm move of", license, "to", *backup}})) {
        tell(d, "IMPORT LICENSE FILE", {"Operation Cancelled!"});
        *outcome = action_refused("IMPORT LICENSE FILE");
        return std::nullopt;
    }
    return backup;
}

// The new license is complete on disk before it is renamed over the old one, and the old one
// is kept under its backup name before that (a second link to the same file, or a copy where
// the file system has no links): there is a whole license under the license's name at every
// moment, also while the box below is up or after the program is killed. The new license is
// read by the service as the old one was, but it is data: never executable or set-id.
ActionOutcome write_license(const std::string& dir, const Lines& lines, const PageDialogs& d,
                            std::string* made_backup) {
    ActionOutcome refused;
    std::optional<std::string> backup = agree_backup(dir, d, &refused);
    if (!backup)
        return refused;
    std::string license = license_path(dir);
    std::optional<unsigned> mode;
    if (!backup->empty() && !(mode = regular_file_mode(license)))
        return cannot_write(d, license);
    std::string fresh = dir + platform_separator + kNewLicenseName;
    remove_file_quietly(fresh); // left over from an interrupted import
    if (!write_whole_file(fresh, joined(lines), WholeFileWrite::create_new, nullptr, mode))
        return cannot_write(d, license);
    if (!backup->empty() && !link_or_copy_file(license, *backup)) {
        const int code = platform_last_error().code;
        remove_file_quietly(fresh);
        tell(d, "IMPORT LICENSE", {"Cannot rename existing file:", license, "to", *backup});
        return action_failed("IMPORT LICENSE", code);
    }
    if (!rename_file(fresh, license)) {
        PlatformError err = platform_last_error();
        // The old license never left its place; its second name goes again.
        if (!backup->empty())
            remove_file_quietly(*backup);
        remove_file_quietly(fresh);
        platform_set_error(err.code, err.text);
        return cannot_write(d, license);
    }
    if (!backup->empty())
        tell(d, "IMPORT LICENSE",
             {"Writing New License data to:", license, "Previous file saved to", *backup});
    *made_backup = *backup;
    return action_done();
}

// A license is text: no NUL byte and no control character but tab, carriage return and line
// feed. Anything else is not a license, whatever its name.
bool license_text(std::string_view text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f)
            return false;
    return true;
}

LicenseFileResult view_existing(const std::string& dir, const LicenseFileInput& in,
                                const PageDialogs& d) {
    LicenseFileResult r;
    r.license = license_path(dir);
    std::optional<Lines> lines = read_lines(r.license);
    if (!lines) {
        r.outcome = action_failed("VIEW FILE", platform_last_error().code);
        tell(d, "VIEW FILE",
             {"Cannot open 'server_data' in installation directory:", dir, LastErrorText()});
        return r;
    }
    Lines shown{"**** CURRENT LICENSE FILE: " + r.license + " ****", ""};
    shown.insert(shown.end(), lines->begin(), lines->end());
    if (in.show)
        in.show(shown);
    r.shown = std::move(shown);
    return r;
}

Lines import_view(const std::string& source, const std::string& dir, const Lines& lines) {
    Lines shown{"*** IMPORT FILE: " + source, "*** EXPORT FILE: " + license_path(dir), ""};
    shown.insert(shown.end(), lines.begin(), lines.end());
    return shown;
}

void show_now(const LicenseFileInput& in, const Lines& shown) {
    if (in.show)
        in.show(shown);
}

// Shows what the import will write, then writes it.
void import_lines(const std::string& dir, const std::string& source, const Lines& lines,
                  const LicenseFileInput& in, const PageDialogs& d, LicenseFileResult& r) {
    Lines shown = import_view(source, dir, lines);
    show_now(in, shown);
    r.outcome = write_license(dir, lines, d, &r.backup);
    r.shown = std::move(shown);
}

void import_clipboard(const std::string& dir, const LicenseFileInput& in, const PageDialogs& d,
                      LicenseFileResult& r) {
    if (!in.clipboard || in.clipboard->empty()) {
        tell(d, "IMPORT CLIPBOARD", {"Clipboard is Empty."});
        r.outcome = action_failed("IMPORT CLIPBOARD");
        return;
    }
    if (!license_text(*in.clipboard)) {
        tell(d, "IMPORT CLIPBOARD", {"Clipboard does not hold a license:", kNotText});
        r.outcome = action_failed("IMPORT CLIPBOARD");
        return;
    }
    import_lines(dir, "Clipboard", SplitLicenseText(*in.clipboard), in, d, r);
}

// False when no file was chosen: no import began.
bool import_file(const std::string& dir, const LicenseFileInput& in, const PageDialogs& d,
                 LicenseFileResult& r) {
    std::optional<std::string> chosen =
        d.choose_file("Browse for server_data license file", dir,
                      "license file (server_data*.*)|server_data*.*|Any (*.*)|*.*");
    if (!chosen) {
        r.outcome = action_refused("");
        return false;
    }
    std::optional<std::string> text = read_whole_file(*chosen);
    if (!text) {
        r.outcome = action_failed("VIEW FILE", platform_last_error().code);
        tell(d, "VIEW FILE", {"Cannot import file", LastErrorText()});
    } else if (!license_text(*text)) {
        r.outcome = action_failed("VIEW FILE");
        tell(d, "VIEW FILE", {"Cannot import file", *chosen, kNotText});
    } else {
        import_lines(dir, *chosen, lines_of(*text), in, d, r);
    }
    return true;
}

} // namespace

std::string LicenseInstallDir(const std::string& binaryPath) {
    std::string dir = platform_directory_of(binaryPath);
    if (dir.empty())
        return ".";
    dir.pop_back();
    return dir;
}

Lines SplitLicenseText(const std::string& text) {
    Lines lines;
    size_t start = 0;
    for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

LicenseFileResult OnLicenseFileAction(const LicenseFileInput& in, const PageDialogs& dialogs) {
    const bool clipboard = in.action == "Import Clipboard";
    const bool file = in.action == "Import License File";
    LicenseFileResult r;
    if (!in.service_binary) {
        dialogs.message(NoLicenseServiceMessage());
        r.outcome = action_failed("LICENSE FILE");
        if (clipboard || file)
            audit_outcome(AuditAction::LicenseImport, kLicenseServiceName, r.outcome, dialogs.face);
        return r;
    }
    std::string dir = LicenseInstallDir(*in.service_binary);
    if (in.action == "View Existing")
        return view_existing(dir, in, dialogs);
    r.license = license_path(dir);
    bool began = clipboard || file;
    if (clipboard)
        import_clipboard(dir, in, dialogs, r);
    else if (file)
        began = import_file(dir, in, dialogs, r);
    if (began)
        audit_outcome(AuditAction::LicenseImport, r.license, r.outcome, dialogs.face);
    return r;
}

PageMessage NoLicenseServiceMessage() {
    return {"LICENSE FILE",
            {"You must install the RAVODU License Service", "Before using this feature"}};
}

std::vector<LicenseBackup> ListLicenseBackups(const std::string& installDir) {
    namespace fs = std::filesystem;
    std::vector<LicenseBackup> backups;
    for (int n = 1; n <= kLastBackup; ++n) {
        LicenseBackup b{n, backup_path(installDir, n)};
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(b.path, ec)))
            continue;
        b.size = fs::file_size(b.path, ec);
        const auto written = fs::last_write_time(b.path, ec);
        if (!ec)
            b.mtime = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::file_clock::to_sys(written).time_since_epoch())
                          .count();
        backups.push_back(std::move(b));
    }
    return backups;
}
