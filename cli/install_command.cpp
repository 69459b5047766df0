// The installer on the command line: a New Installation in DIR and an Upgrade of the service's
// installation, from the payload of an installer executable (--payload SETUP), through the
// installer's own work: staged and all or nothing, every member as the form marks it at start.
#include "admin/installer/installer_extract.h"
#include "admin/installer/installer_install.h"
#include "admin/installer/installer_list.h"
#include "admin/installer/installer_payload.h"
#include "admin/installer/installer_upgrade.h"
#include "cli/cli_dialogs.h"
#include "cli/service_command.h"

#include <filesystem>
#include <system_error>

namespace {

// Where voralic was when it started: the work changes into the installation's directory.
struct KeptDirectory {
    std::filesystem::path saved;
    KeptDirectory() {
        std::error_code ec;
        saved = std::filesystem::current_path(ec);
    }
    ~KeptDirectory() {
        std::error_code ec;
        if (!saved.empty())
            std::filesystem::current_path(saved, ec);
    }
};

bool takes_value(const std::string& a, const char* name) {
    return a == name || a.starts_with(std::string(name) + "=");
}

// The installer's archive list: its headings and a line per file member with its mark.
void run_contents(const InstallerState& state, CommandOutcome& out) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const ArchiveListItem& item : state.display) {
        out.lines.push_back(item.text);
        items.push_back({{"text", item.text}, {"marked", IsMarked(item)}});
    }
    out.data["items"] = std::move(items);
}

// "Extract" into DIR: every file member, each written whole or not at all, as the form
// extracts them.
ActionOutcome run_extract(const InstallerState& state, const PageDialogs& dialogs,
                          const std::string& dir) {
    if (!EnterTypedDirectory(dir, kExtractionDirectoryTexts, dialogs))
        return {AuditResult::Failed, 0, kExtractionDirectoryTexts.title};
    ExtractionResult done = ExtractMarkedFiles(state, dialogs);
    return {done.errors == 0 ? AuditResult::Done : AuditResult::Failed, done.errors, done.title};
}

} // namespace

bool take_installer_option(const std::vector<std::string>& argv, size_t& i, CliOptions& o,
                           std::string* error) {
    const std::string& a = argv[i];
    if (a == "--copy-license") {
        o.copy_license = true;
    } else if (a == "--reregister") {
        o.reregister = true;
    } else if (a == "--restart") {
        o.restart = true;
    } else if (takes_value(a, "--payload")) {
        std::string value = a != "--payload" ? a.substr(10) : i + 1 < argv.size() ? argv[++i] : "";
        if (value.empty())
            *error = "--payload needs the installer SETUP";
        o.payload = value;
    } else {
        return false;
    }
    return true;
}

bool is_installer_command(const std::string& command) {
    return command == "contents" || command == "extract" || command == "install" ||
           command == "upgrade";
}

std::string installer_options_error(const CliOptions& o) {
    const bool installer = is_installer_command(o.command);
    if (installer && !o.payload)
        return o.command + " needs --payload SETUP";
    if (!installer && o.payload)
        return o.command + " takes no --payload";
    if (o.command != "install" && (o.copy_license || o.reregister))
        return o.command + " takes no --copy-license or --reregister";
    if (o.command != "upgrade" && o.restart)
        return o.command + " takes no --restart";
    return "";
}

void run_install(const CliOptions& options, CommandOutcome& out) {
    out.data["payload"] = *options.payload;
    OpenedPayload payload;
    if (std::optional<PageMessage> refused = OpenPayload(*options.payload, payload)) {
        fail(out, {refused->title, refused->lines}, kExitNoPayload);
        return;
    }
    // A terminal's command opens no file browser.
    payload.state.open_folder = false;
    if (options.command == "contents") {
        run_contents(payload.state, out);
        return;
    }
    CliDialogs face;
    KeptDirectory kept;
    ActionOutcome result;
    if (options.command == "extract") {
        out.data["directory"] = options.args.at(0);
        result = run_extract(payload.state, cli_page_dialogs(options, face), options.args.at(0));
    } else if (options.command == "install") {
        out.data["directory"] = options.args.at(0);
        result = InstallNewCopy(payload.state, cli_page_dialogs(options, face), options.args.at(0),
                                options.copy_license, options.reregister);
    } else {
        result =
            UpgradeInstallation(payload.state, cli_page_dialogs(options, face), options.restart);
    }
    conclude_change(out, face.messages, result, {kExitRefused, kExitInstallFailed});
}
