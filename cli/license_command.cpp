// `voralic license show | import FILE | import - | backups`: the license file section of the
// request page, through the page's own work. The file chooser's answer is FILE; "-" imports
// standard input as the page imports the clipboard; the backup question is --yes's.
#include "admin/request/license_file.h"
#include "cli/cli_dialogs.h"
#include "cli/since_time.h"
#include "service/license_service.h"
#include "service/service_control.h"

#include <ctime>
#include <iostream>
#include <iterator>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using Json = nlohmann::ordered_json;

// Far more than any license: standard input beyond it is not one.
constexpr size_t kLargestLicense = size_t(16) << 20;

Json path_json(const std::string& path) {
    return path.empty() ? Json() : Json(path);
}

// Standard input, whole and as bytes; nothing when it holds more than a license may.
std::optional<std::string> read_standard_input() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::string text;
    char buf[65536];
    while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
        text.append(buf, static_cast<size_t>(std::cin.gcount()));
        if (text.size() > kLargestLicense)
            return std::nullopt;
    }
    return text;
}

void report(const LicenseFileResult& r, const CliDialogs& state, CommandOutcome& out) {
    out.data["license"] = path_json(r.license);
    out.data["backup"] = path_json(r.backup);
    out.data["outcome"] = outcome_json(r.outcome);
    out.data["messages"] = messages_json(state.messages);
    out.data["lines"] = r.shown ? Json(*r.shown) : Json::array();
}

// Exit code 7 for a failure, 8 for a refusal: the answer no, or a question without --yes.
void end_import(const LicenseFileResult& r, const CliDialogs& state, CommandOutcome& out) {
    report(r, state, out);
    if (r.outcome.result == AuditResult::Done) {
        out.lines = message_lines(state.messages);
        return;
    }
    const int code = r.outcome.result == AuditResult::Refused ? kExitNotConfirmed : kExitLicense;
    if (!fail_from_messages(out, state, r.outcome, code))
        fail(out, {r.outcome.title, {}}, code);
}

void import(const CliOptions& options, LicenseFileInput& in, CommandOutcome& out) {
    const std::string& source = options.args[1];
    out.data["source"] = source;
    CliDialogs state;
    if (source == "-") {
        in.action = "Import Clipboard";
        if (in.service_binary && !(in.clipboard = read_standard_input())) {
            fail(out,
                 {"IMPORT CLIPBOARD",
                  {"Standard input holds more than " + std::to_string(kLargestLicense >> 20) +
                       " MB: that is no license.",
                   "Nothing was changed."}},
                 kExitLicense);
            return;
        }
    } else {
        in.action = "Import License File";
        state.file = source;
    }
    end_import(OnLicenseFileAction(in, cli_page_dialogs(options, state)), state, out);
}

void show(const CliOptions& options, LicenseFileInput& in, CommandOutcome& out) {
    in.action = "View Existing";
    CliDialogs state;
    LicenseFileResult r = OnLicenseFileAction(in, cli_page_dialogs(options, state));
    report(r, state, out);
    if (!r.shown) {
        if (!fail_from_messages(out, state, r.outcome, kExitLicense))
            fail(out, {r.outcome.title, {}}, kExitLicense);
        return;
    }
    out.lines = *r.shown;
}

// "server_data.2  1234 bytes  2024-05-01 12:00:00", by number.
void backups(const std::optional<std::string>& binary, CommandOutcome& out) {
    if (!binary) {
        PageMessage m = NoLicenseServiceMessage();
        fail(out, {m.title, m.lines}, kExitLicense);
        return;
    }
    const std::string dir = LicenseInstallDir(*binary);
    out.data["directory"] = dir;
    Json list = Json::array();
    for (const LicenseBackup& b : ListLicenseBackups(dir)) {
        const std::string name = "server_data." + std::to_string(b.number);
        list.push_back({{"name", name},
                        {"number", b.number},
                        {"path", b.path},
                        {"size", b.size},
                        {"mtime", b.mtime}});
        out.lines.push_back(
            name + "  " + std::to_string(b.size) + " bytes  " +
            time_text(std::chrono::system_clock::from_time_t(static_cast<time_t>(b.mtime)), false));
    }
    if (list.empty())
        out.lines.push_back("No backups in " + dir);
    out.data["backups"] = std::move(list);
}

} // namespace

void run_license(const CliOptions& options, CommandOutcome& out) {
    const std::string& verb = options.args[0];
    out.data["action"] = verb;
    LicenseFileInput in;
    in.service_binary = ServiceGetBinaryPath(kLicenseServiceName);
    if (verb == "backups")
        backups(in.service_binary, out);
    else if (verb == "show")
        show(options, in, out);
    else
        import(options, in, out);
}
