// voralic license import by users who are not root, on the service of a booted system
// (scripts/with-system-systemd): a license administrator (vora-admin, in the group
// vora-license-admin) puts a license in place as the page does for them; vora-denied, who is
// not one, gets the page's message and changes nothing.
#include "voralic_run.h"

#include "admin/request/license_file.h"
#include "booted_system.h"
#include "page_test_util.h"
#include "platform/last_error.h"
#include "service/license_service.h"
#include "service/service_control.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using VoralicLicenseUsers = BootedSystem;

const std::map<std::string, std::optional<std::string>> kSystemManager{
    {"VORA_SERVICE_MANAGER", "system"}};

std::string message_text(const PageMessage& m) {
    std::string s = m.title + "\n";
    for (const std::string& l : m.lines)
        s += l + "\n";
    return s;
}

// The user's part: the page's work first, on a copy of the license it puts back, then voralic.
void import_as_user(bool may) {
    ScratchDir scratch;
    write_text(scratch.path("new"), "HOST: localhost\nPORT: 1\n");
    const std::string service_binary = *ServiceGetBinaryPath(kLicenseServiceName);
    VoralicRun v = run_voralic({"license", "import", "--yes", scratch.path("new")},
                               scratch.root.string(), kSystemManager);
    FakeDialogs fake;
    fake.files.push_back(scratch.path("new"));
    fake.answers.push_back(true);
    if (may) {
        EXPECT_EQ(v.status, 0) << v.err;
        EXPECT_EQ(v.out.substr(0, v.out.find('\n')), "IMPORT LICENSE");
        return;
    }
    LicenseFileResult page =
        OnLicenseFileAction({"Import License File", service_binary, {}, {}}, fake.dialogs());
    ASSERT_EQ(page.outcome.result, AuditResult::Failed);
    ASSERT_FALSE(fake.messages.empty());
    EXPECT_EQ(v.status, 7);
    EXPECT_EQ(v.err, message_text(fake.messages.back()));
    EXPECT_NE(v.err.find("ermission denied"), std::string::npos) << v.err;
}

} // namespace

TEST_F(VoralicLicenseUsers, AnAdministratorImportsOneWhoIsNotChangesNothing) {
    if (Role() == "admin" || Role() == "denied") {
        import_as_user(Role() == "admin");
        return;
    }
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    const std::string license = (install_dir / "server_data").string();
    const std::string before = read_text(license);
    EXPECT_EQ(run_as("vora-denied", "denied"), 0);
    EXPECT_EQ(read_text(license), before);
    EXPECT_FALSE(fs::exists(license + ".1"));
    EXPECT_EQ(run_as("vora-admin", "admin"), 0);
    EXPECT_EQ(read_text(license), "HOST: localhost\nPORT: 1\n");
    EXPECT_EQ(read_text(license + ".1"), before);
}
