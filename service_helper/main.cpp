// vora-service-helper: installs, re-points, removes, starts, stops and sets the start type of
// the license service in the system manager for an administrator who is not root, each as one
// change (service/unit_change.h names them). It runs as root through pkexec (polkit action
// com.vora.license-manager.service-unit, asked once for each run), so it trusts nothing it is
// given: only the one service "VORA License Manager", a program it can vouch for
// (service/service_program.h), and a unit file that carries our mark. Anything else is refused
// and nothing changes. It writes the unit file and then reloads, enables, disables, starts and
// stops that one unit itself, through sd-bus; polkit's password covers nothing more.
#include "platform/last_error.h"
#include "service/license_service.h"
#include "service/service_program.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"
#include "service/unit_change.h"
#include "service/unit_files.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Every folder the system manager loads units from that a package or the administrator
// fills: a unit of ours must not stand in for one of theirs.
constexpr const char* kUnitFolders[] = {"/etc/systemd/system", "/run/systemd/system",
                                        "/usr/local/lib/systemd/system", "/usr/lib/systemd/system",
                                        "/lib/systemd/system"};

int refuse(const std::string& why) {
    std::fprintf(stderr, "vora-service-helper: %s; nothing was changed.\n", why.c_str());
    return 1;
}

bool exists_anywhere(const std::string& unit) {
    struct stat st;
    for (const char* folder : kUnitFolders)
        if (lstat((std::string(folder) + "/" + unit).c_str(), &st) == 0)
            return true;
    return false;
}

bool takes_program(UnitChangeKind kind) {
    return kind == UnitChangeKind::install || kind == UnitChangeKind::repoint;
}

// Why the change is not one we make, or empty.
std::string refusal(const UnitChange& change) {
    if (change.name != kLicenseServiceName)
        return std::string("only the service \"") + kLicenseServiceName + "\" is served, not \"" +
               change.name + "\"";
    const std::string unit = service_unit_name(change.name);
    if (takes_program(change.kind)) {
        std::string why = service_program_refusal(change.binary_path, system_program_trust());
        if (!why.empty())
            return why;
        if (!unit_file_text(change.name, change.binary_path, false))
            return platform_last_error_text();
    }
    if (change.kind == UnitChangeKind::install)
        return exists_anywhere(unit) ? "a unit " + unit + " is installed already" : "";
    if (!unit_file_read_own(service_unit_dir(false) + "/" + unit))
        return platform_last_error_text();
    return {};
}

int run(const std::vector<std::string>& args) {
    std::optional<UnitChange> change = parse_unit_change(args);
    if (!change)
        return refuse(kUnitChangeUsage);
    if (std::string why = refusal(*change); !why.empty())
        return refuse(why);
    if (!systemd_make_unit_change(*change)) {
        std::fprintf(stderr, "vora-service-helper: %s\n", platform_last_error_text().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0)
        return refuse("it must run as root, through pkexec");
    umask(022);
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
