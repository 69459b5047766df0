// One operation that writes an administrator's files, run to its end in a process of its own so
// that a tracer can kill it or fail its calls anywhere: the work of the pages' buttons with the
// answers an administrator gives, and nothing else.
//
//   file_operation OPERATION ROOT [SERVICE]
//
// Every folder and file the operation uses lies in ROOT, laid out as the fault tests lay it out:
//   license-import   ROOT/install/server_data replaced by ROOT/new-license, the old kept
//   extract          the members of ROOT/setup into ROOT/target
//   new-install      ROOT/setup into ROOT/new, for SERVICE (created, or re-pointed with the
//                    license copied when it exists)
//   upgrade          ROOT/setup into SERVICE's folder; upgrade-restart stops and starts it
//   request-save     the request of ROOT/bin/RAVODU.EXE, made in ROOT/work, saved in ROOT/out
//
// The access() calls to "vora-fault-window-opens" and "vora-fault-window-closes" mark in a trace
// where the operation begins and ends; what comes before is the program's start-up.
#include "admin/installer/installer_extract.h"
#include "admin/installer/installer_install.h"
#include "admin/installer/installer_list.h"
#include "admin/installer/installer_upgrade.h"
#include "admin/request/license_file.h"
#include "admin/request/license_request.h"
#include "archive/archive_table.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// The answers of an administrator who says yes and chooses the given file and folder, once:
// asked again after a failure, he gives up.
PageDialogs Administrator(const std::string& file, const std::string& folder) {
    PageDialogs d;
    d.message = [](const PageMessage& m) {
        std::printf("%s", m.title.c_str());
        for (const std::string& line : m.lines)
            std::printf(" / %s", line.c_str());
        std::printf("\n");
    };
    d.question = [](const PageMessage&) { return true; };
    auto folder_given = std::make_shared<bool>(false);
    d.choose_directory = [folder, folder_given](const std::string&, const std::string&) {
        if (std::exchange(*folder_given, true))
            return std::optional<std::string>();
        return std::optional<std::string>(folder);
    };
    d.choose_file = [file](const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>(file);
    };
    d.busy = [](bool) {};
    return d;
}

struct Installer {
    ArchiveList table;
    FILE* archive = nullptr;
    InstallerState state;
};

bool OpenPayload(const std::string& root, const std::string& service, Installer& in) {
    const std::string setup = root + "/setup";
    in.table.reset(archive_read_table(setup.c_str()));
    in.archive = std::fopen(setup.c_str(), "rb");
    in.state.table = in.table.get();
    in.state.archive = in.archive;
    in.state.display = ArchiveDisplayItems(in.table.get());
    if (!service.empty())
        in.state.service_name = service;
    return in.table && in.archive;
}

void MarkWindow(const char* edge) {
    (void)access(edge, F_OK);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: file_operation OPERATION ROOT [SERVICE]\n");
        return 2;
    }
    const std::string op = argv[1], root = argv[2], service = argc > 3 ? argv[3] : "";
    Installer in;
    if (op != "license-import" && op != "request-save" && !OpenPayload(root, service, in)) {
        std::fprintf(stderr, "%s/setup: not a payload\n", root.c_str());
        return 2;
    }
    const PageDialogs d = Administrator(root + "/new-license", root + "/out");
    const std::map<std::string, std::function<void()>> operations = {
        {"license-import",
         [&] {
             OnLicenseFileAction({"Import License File", root + "/install/RAVODU.EXE", {}, {}}, d);
         }},
        {"extract", [&] { ExtractToDirectory(in.state, d, root + "/target"); }},
        {"new-install", [&] { InstallNewCopy(in.state, d, root + "/new", true, true); }},
        {"upgrade", [&] { UpgradeInstallation(in.state, d, false); }},
        {"upgrade-restart", [&] { UpgradeInstallation(in.state, d, true); }},
        {"request-save",
         [&] {
             GenerateServerInfoRequest(
                 {"Company", "admin@example.com", "555 0100", ""},
                 {root + "/bin/vora-license-info", root + "/work", "licenses@vora.example"}, d);
         }},
    };
    auto found = operations.find(op);
    if (found == operations.end()) {
        std::fprintf(stderr, "file_operation: no operation %s\n", op.c_str());
        return 2;
    }
    std::fflush(stdout);
    MarkWindow("vora-fault-window-opens");
    found->second();
    MarkWindow("vora-fault-window-closes");
    return 0;
}
