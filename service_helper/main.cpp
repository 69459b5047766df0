// vora-service-helper: writes, re-points and removes the license service's unit file in the
// system manager's folder for an administrator who is not root. It runs as root through
// pkexec (polkit action com.vora.license-manager.service-unit), so it trusts nothing it is
// given: only service names whose unit is ours ("vora-..."), binary paths that systemd reads
// back unchanged, and unit files that carry our mark. Anything else is refused and nothing
// changes. Reloading and enabling are left to the caller, through systemd's own D-Bus
// methods and their polkit checks.
//
//   vora-service-helper create SERVICE-NAME BINARY-PATH
//   vora-service-helper repoint SERVICE-NAME BINARY-PATH
//   vora-service-helper remove SERVICE-NAME
#include "platform/last_error.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"
#include "service/unit_files.h"

#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kLongestName = 80;
constexpr const char* kOurPrefix = "vora-";

// Every folder the system manager loads units from that a package or the administrator
// fills: a unit of ours must not stand in for one of theirs.
constexpr const char* kUnitFolders[] = {"/etc/systemd/system", "/run/systemd/system",
                                        "/usr/local/lib/systemd/system", "/usr/lib/systemd/system",
                                        "/lib/systemd/system"};

int refuse(const std::string& why) {
    std::fprintf(stderr, "vora-service-helper: %s; nothing was changed.\n", why.c_str());
    return 1;
}

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_';
}

// The unit of a service name that is ours, or none with the reason in `why`.
std::optional<std::string> our_unit(const std::string& name, std::string* why) {
    bool plain = !name.empty() && name.size() <= kLongestName;
    for (char c : name)
        plain = plain && name_char(c);
    std::string unit = service_unit_name(name);
    if (!plain || !unit.starts_with(kOurPrefix)) {
        *why = "the service name must be letters, digits, spaces, '-' or '_' and name a unit "
               "\"vora-...\"";
        return std::nullopt;
    }
    return unit;
}

bool exists_anywhere(const std::string& unit) {
    struct stat st;
    for (const char* folder : kUnitFolders)
        if (lstat((std::string(folder) + "/" + unit).c_str(), &st) == 0)
            return true;
    return false;
}

int create(const std::string& name, const std::string& unit, const std::string& binary) {
    std::optional<std::string> text = unit_file_text(name, binary, false);
    if (!text)
        return refuse(platform_last_error_text());
    if (exists_anywhere(unit))
        return refuse("a unit " + unit + " is installed already");
    if (!unit_file_create(service_unit_dir(false) + "/" + unit, *text))
        return refuse(platform_last_error_text());
    return 0;
}

int repoint(const std::string& name, const std::string& unit, const std::string& binary) {
    std::optional<std::string> text = unit_file_text(name, binary, false);
    if (!text)
        return refuse(platform_last_error_text());
    if (!unit_file_replace_own(service_unit_dir(false) + "/" + unit, *text))
        return refuse(platform_last_error_text());
    return 0;
}

int remove(const std::string& unit) {
    if (!unit_file_remove_own(service_unit_dir(false) + "/" + unit))
        return refuse(platform_last_error_text());
    return 0;
}

int run(const std::vector<std::string>& args) {
    std::string why;
    std::optional<std::string> unit = args.size() >= 2 ? our_unit(args[1], &why) : std::nullopt;
    if (args.size() >= 2 && !unit)
        return refuse(why);
    if (args.size() == 3 && args[0] == "create")
        return create(args[1], *unit, args[2]);
    if (args.size() == 3 && args[0] == "repoint")
        return repoint(args[1], *unit, args[2]);
    if (args.size() == 2 && args[0] == "remove")
        return remove(*unit);
    return refuse("usage: vora-service-helper create|repoint NAME BINARY-PATH, or remove NAME");
}

} // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0)
        return refuse("it must run as root, through pkexec");
    umask(022);
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
