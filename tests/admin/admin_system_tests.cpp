// A license administrator who is not root (vora-admin, in the group vora-license-admin) keeps
// the service's installation up to date although the service's user owns it: imports a license
// the server then reads, requests one and upgrades the server. vora-denied, who is not one,
// changes nothing. In the container that scripts/with-system-systemd boots.
#include "admin/installer/installer_upgrade.h"
#include "admin/request/license_file.h"
#include "admin/request/license_request.h"
#include "booted_system.h"
#include "file_text.h"
#include "installer/installer_test_util.h"
#include "loopback_port.h"
#include "page_test_util.h"
#include "platform/last_error.h"
#include "service/service_control.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using LicenseAdministrator = BootedSystem;

std::vector<std::string> titles(const FakeDialogs& fake) {
    std::vector<std::string> all;
    for (const PageMessage& m : fake.messages)
        all.push_back(m.title);
    return all;
}

struct stat status_of(const fs::path& path) {
    struct stat st = {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The "Import License File" button with a file chosen and the backup agreed to.
FakeDialogs import_license(const std::string& service, const std::string& text) {
    ScratchDir scratch;
    write_text(scratch.path("server_data.new"), text);
    FakeDialogs fake;
    fake.files.push_back(scratch.path("server_data.new"));
    fake.answers.push_back(true);
    OnLicenseFileAction({"Import License File", ServiceGetBinaryPath(service), std::nullopt, {}},
                        fake.dialogs());
    return fake;
}

// The "Upgrade" button with a payload of the given server.
FakeDialogs upgrade(const std::string& service, const fs::path& server, bool restart) {
    ScratchDir scratch;
    write_text(scratch.path("NEWS"), "upgraded\n");
    OpenInstaller installer;
    EXPECT_TRUE(PackArchive(
        {{"file", "RAVODU.EXE", "0755", server}, {"file", "NEWS", "0644", scratch.path("NEWS")}},
        scratch.path("setup")));
    EXPECT_TRUE(installer.Open(scratch.path("setup")));
    installer.state.service_name = service;
    FakeDialogs fake;
    UpgradeInstallation(installer.state, fake.dialogs(), restart);
    return fake;
}

TEST_F(LicenseAdministrator, ImportsALicenseTheServerReads) {
    if (Role() == "admin") {
        int new_port = FreeLoopbackPort();
        FakeDialogs fake =
            import_license(name, "HOST: localhost\nPORT: " + std::to_string(new_port) + "\n");
        ASSERT_EQ(titles(fake), std::vector<std::string>{"IMPORT LICENSE"});
        EXPECT_EQ(fake.messages[0].lines.at(0), "Writing New License data to:");
        ASSERT_EQ(ServiceStop(name), kServiceStopped) << platform_last_error_text();
        ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
        EXPECT_TRUE(ServerAnswers(new_port)) << "the server read the imported license";
        return;
    }
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
    const std::string before = ReadFile(install_dir / "server_data");
    EXPECT_EQ(run_as("vora-admin", "admin"), 0);
    EXPECT_EQ(ReadFile(install_dir / "server_data.1"), before) << "the old license is kept";
    struct stat st = status_of(install_dir / "server_data");
    EXPECT_EQ(st.st_uid, UserId("vora-admin"));
    EXPECT_EQ(st.st_gid, GroupId(kLicenseAdminGroup)) << "the folder gives its group";
}

// RAVODU.EXE beside the program writes its information into the private temporary folder of
// the administrator's session; the saved request goes where the administrator chose.
TEST_F(LicenseAdministrator, RequestsALicense) {
    if (Role() == "admin") {
        ScratchDir saved;
        FakeDialogs fake;
        fake.directories.push_back(saved.root.string());
        std::vector<std::string> shown =
            GenerateServerInfoRequest({"Example Ltd", "admin@example.com", "555 0100", ""},
                                      DefaultRequestPlaces(), fake.dialogs())
                .lines;
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], "EMAIL YOUR REQUEST") << testing::PrintToString(shown);
        EXPECT_TRUE(read_text(saved.path("VORA_SERVER_INFO"))
                        .starts_with("Example Ltd\n    EMAIL: admin@example.com\n      FAX: "
                                     "N/A\nTELEPHONE: 555 0100\nHOSTNAME: "));
        return;
    }
    EXPECT_EQ(run_as("vora-admin", "admin"), 0);
}

// Stop, upgrade and restart: the server the administrator brought runs as the service.
TEST_F(LicenseAdministrator, UpgradesTheServer) {
    if (Role() == "admin") {
        FakeDialogs fake = upgrade(name, VORA_SERVICE_EXE, true);
        EXPECT_EQ(titles(fake), std::vector<std::string>{"RAVODU ARCHIVE EXTRACTION SUCCESSFUL"});
        EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
        EXPECT_TRUE(ServerAnswers(port));
        return;
    }
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
    EXPECT_EQ(run_as("vora-admin", "admin"), 0);
    EXPECT_EQ(status_of(service_exe).st_uid, UserId("vora-admin")) << "replaced by the upgrade";
    EXPECT_EQ(ReadFile(install_dir / "NEWS"), "upgraded\n");
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
    EXPECT_TRUE(ServerAnswers(port));
}

// Not a license administrator: the import and the upgrade fail with their messages, and the
// license and the server stay as they were.
TEST_F(LicenseAdministrator, OneWhoIsNotChangesNothing) {
    if (Role() == "denied") {
        FakeDialogs imported = import_license(name, "HOST: localhost\nPORT: 1\n");
        ASSERT_EQ(titles(imported), std::vector<std::string>{"IMPORT FILE"});
        EXPECT_EQ(imported.messages[0].lines.at(0), "Cannot open license file for writing:");
        EXPECT_NE(imported.messages[0].lines.back().find("ermission denied"), std::string::npos)
            << imported.messages[0].lines.back();
        ScratchDir scratch;
        write_text(scratch.path("other"), "NOT THE SERVER\n");
        FakeDialogs upgraded = upgrade(name, scratch.path("other"), false);
        EXPECT_EQ(titles(upgraded),
                  (std::vector<std::string>{
                      "RAVODU ARCHIVE EXTRACTION ERROR!", "RAVODU ARCHIVE EXTRACTION ERROR!",
                      "RAVODU ARCHIVE EXTRACTION WITH ERRORS!", "RAVODU ARCHIVE NOT EXTRACTED"}));
        return;
    }
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    const std::string license = ReadFile(install_dir / "server_data");
    const std::string server = ReadFile(service_exe);
    EXPECT_EQ(run_as("vora-denied", "denied"), 0);
    EXPECT_EQ(ReadFile(install_dir / "server_data"), license);
    EXPECT_FALSE(fs::exists(install_dir / "server_data.1"));
    EXPECT_EQ(ReadFile(service_exe), server);
    EXPECT_FALSE(fs::exists(install_dir / "NEWS"));
}

} // namespace
