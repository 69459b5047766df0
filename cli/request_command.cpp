// `voralic request --company ... --email ... --phone ... [--fax ...] [--output DIR]`: the
// request page's GENERATE through the page's own work. The fields are the page's four inputs;
// the directory chooser's answer is --output, by default the current folder.
#include "admin/request/license_request.h"
#include "cli/cli_dialogs.h"
#include "platform/path.h"
#include "platform/whole_file.h"
#include "service/license_service.h"

#include <filesystem>
#include <system_error>

namespace {

using Json = nlohmann::ordered_json;

// Where an installed voralic finds RAVODU.EXE when it does not lie beside it: the package's
// private folder (packaging/install.cmake), relative to voralic's own.
const char kPrivateFromBin[] = "../lib/vora-license-manager";

std::string value(const CliOptions& options, const std::string& name) {
    auto found = options.values.find(name);
    return found == options.values.end() ? std::string() : found->second;
}

// The program path whose folder holds RAVODU.EXE: voralic's own, or, for voralic installed
// on PATH, its name in the private folder.
std::string program_path(const std::string& voralic) {
    const std::string dir = platform_directory_of(voralic);
    if (dir.empty() || something_at(dir + kLicenseServerExe))
        return voralic;
    const std::string private_dir = platform_join_path(dir, kPrivateFromBin);
    if (!something_at(platform_join_path(private_dir, kLicenseServerExe)))
        return voralic;
    return platform_join_path(private_dir, "voralic");
}

void report_failure(const LicenseRequestResult& r, const CliDialogs& state, CommandOutcome& out) {
    const int code = r.outcome.title == "INPUT ERROR" ? kExitUsage : kExitRequestNotMade;
    if (fail_from_messages(out, state, r.outcome, code))
        return;
    ServerMessage m{r.lines.empty() ? r.outcome.title : r.lines.front(), {}};
    if (!r.lines.empty())
        m.lines.assign(r.lines.begin() + 1, r.lines.end());
    fail(out, std::move(m), code);
}

} // namespace

void run_request(const CliOptions& options, CommandOutcome& out) {
    const ContactFields contact{value(options, "--company"), value(options, "--email"),
                                value(options, "--phone"), value(options, "--fax")};
    RequestPlaces places = DefaultRequestPlaces();
    places.program_path = program_path(places.program_path);
    CliDialogs state;
    state.directory = options.values.count("--output") ? value(options, "--output") : ".";
    LicenseRequestResult r =
        GenerateServerInfoRequest(contact, places, cli_page_dialogs(options, state));
    out.data["saved"] = r.saved.empty() ? Json() : Json(r.saved);
    // The saved text itself: the web console offers it for download without reading the file
    // back.
    out.data["text"] = r.saved.empty() ? Json() : Json(r.text);
    out.data["outcome"] = outcome_json(r.outcome);
    out.data["messages"] = messages_json(state.messages);
    out.data["lines"] = r.lines;
    if (r.outcome.result == AuditResult::Done)
        out.lines = r.lines;
    else
        report_failure(r, state, out);
}
