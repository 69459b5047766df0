#include "admin/request/license_file.h"

#include "admin/texts/message_texts.h"
#include "platform/last_error.h"
#include "platform/path.h"
#include "platform/whole_file.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int kLastBackup = 999;
const char kLicenseName[] = "server_data";
// Hidden, and outside the backup names and the import filter.
const char kNewLicenseName[] = ".server_data.new";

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
std::optional<Lines> read_lines(const std::string& path) {
    std::optional<std::string> text = read_whole_file(path);
    if (!text)
        return std::nullopt;
    Lines lines = SplitLicenseText(*text);
    if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\r' &&
        text->back() != '\n')
        lines.back().pop_back();
    return lines;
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

void cannot_write(const PageDialogs& d, const std::string& license) {
    tell(d, "IMPORT FILE", {"Cannot open license file for writing:", license, LastErrorText()});
}

// The backup to make, an empty string for none, or nothing when the user or the names refuse.
std::optional<std::string> agree_backup(const std::string& dir, const PageDialogs& d) {
    std::string license = license_path(dir);
    if (!taken(license)) {
        tell(d, "IMPORT LICENSE", {"Creating new license file:", license});
        return std::string();
    }
    // A link or anything else but a file under the license's name is nobody's license.
    if (!regular_file_mode(license)) {
        cannot_write(d, license);
        return std::nullopt;
    }
    std::optional<std::string> backup = first_free_backup(dir);
    if (!backup) {
        // Overwriting without a backup would lose the license in use.
        tell(d, "IMPORT LICENSE",
             {"No backup name is free for", license, "server_data.1 to server_data.999 all exist.",
              "Nothing was changed."});
        return std::nullopt;
    }
    if (!d.question(
            PageMessage{"MODIFY LICENSE FILE", {"Confirm move of", license, "to", *backup}})) {
        tell(d, "IMPORT LICENSE FILE", {"Operation Cancelled!"});
        return std::nullopt;
    }
    return backup;
}

// The new license is complete on disk before it is renamed over the old one, and the old one
// is kept under its backup name before that (a second link to the same file, or a copy where
// the file system has no links): there is a whole license under the license's name at every
// moment, also while the box below is up or after the program is killed. The new license is
// read by the service as the old one was, but it is data: never executable or set-id.
void write_license(const std::string& dir, const Lines& lines, const PageDialogs& d) {
    std::optional<std::string> backup = agree_backup(dir, d);
    if (!backup)
        return;
    std::string license = license_path(dir);
    std::optional<unsigned> mode;
    if (!backup->empty() && !(mode = regular_file_mode(license))) {
        cannot_write(d, license);
        return;
    }
    std::string fresh = dir + platform_separator + kNewLicenseName;
    remove_file_quietly(fresh); // left over from an interrupted import
    if (!write_whole_file(fresh, joined(lines), WholeFileWrite::create_new, nullptr, mode)) {
        cannot_write(d, license);
        return;
    }
    if (!backup->empty() && !link_or_copy_file(license, *backup)) {
        remove_file_quietly(fresh);
        tell(d, "IMPORT LICENSE", {"Cannot rename existing file:", license, "to", *backup});
        return;
    }
    if (!rename_file(fresh, license)) {
        PlatformError err = platform_last_error();
        // The old license never left its place; its second name goes again.
        if (!backup->empty())
            remove_file_quietly(*backup);
        remove_file_quietly(fresh);
        platform_set_error(err.code, err.text);
        cannot_write(d, license);
        return;
    }
    if (!backup->empty())
        tell(d, "IMPORT LICENSE",
             {"Writing New License data to:", license, "Previous file saved to", *backup});
}

std::optional<Lines> view_existing(const std::string& dir, const PageDialogs& d) {
    std::string license = license_path(dir);
    std::optional<Lines> lines = read_lines(license);
    if (!lines) {
        tell(d, "VIEW FILE",
             {"Cannot open 'server_data' in installation directory:", dir, LastErrorText()});
        return std::nullopt;
    }
    Lines shown{"**** CURRENT LICENSE FILE: " + license + " ****", ""};
    shown.insert(shown.end(), lines->begin(), lines->end());
    return shown;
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

std::optional<Lines> import_clipboard(const std::string& dir, const LicenseFileInput& in,
                                      const PageDialogs& d) {
    if (!in.clipboard || in.clipboard->empty()) {
        tell(d, "IMPORT CLIPBOARD", {"Clipboard is Empty."});
        return std::nullopt;
    }
    Lines lines = SplitLicenseText(*in.clipboard);
    Lines shown = import_view("Clipboard", dir, lines);
    show_now(in, shown);
    write_license(dir, lines, d);
    return shown;
}

std::optional<Lines> import_file(const std::string& dir, const LicenseFileInput& in,
                                 const PageDialogs& d) {
    std::optional<std::string> chosen =
        d.choose_file("Browse for server_data license file", dir,
                      "license file (server_data*.*)|server_data*.*|Any (*.*)|*.*");
    if (!chosen)
        return std::nullopt;
    std::optional<Lines> lines = read_lines(*chosen);
    if (!lines) {
        tell(d, "VIEW FILE", {"Cannot import file", LastErrorText()});
        return std::nullopt;
    }
    Lines shown = import_view(*chosen, dir, *lines);
    show_now(in, shown);
    write_license(dir, *lines, d);
    return shown;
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

std::optional<Lines> OnLicenseFileAction(const LicenseFileInput& in, const PageDialogs& dialogs) {
    if (!in.service_binary) {
        tell(dialogs, "LICENSE FILE",
             {"You must install the RAVODU License Service", "Before using this feature"});
        return std::nullopt;
    }
    std::string dir = LicenseInstallDir(*in.service_binary);
    if (in.action == "View Existing") {
        std::optional<Lines> shown = view_existing(dir, dialogs);
        if (shown)
            show_now(in, *shown);
        return shown;
    }
    if (in.action == "Import Clipboard")
        return import_clipboard(dir, in, dialogs);
    if (in.action == "Import License File")
        return import_file(dir, in, dialogs);
    return std::nullopt;
}
