// voralic service against the system manager of a booted system (scripts/with-system-systemd),
// for a user who is not root and may not change the service: polkit refuses, and voralic says
// so as the page does, with exit code 11, and the service stays as it was.
#include "voralic_run.h"

#include "admin/service/service_control_work.h"
#include "booted_system.h"
#include "platform/last_error.h"
#include "service/service_control.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace {

using NotAnAdministrator = BootedSystem;

std::string text_of(const PageMessage& m) {
    std::string s = m.title + "\n";
    for (const std::string& line : m.lines)
        s += line + "\n";
    return s;
}

} // namespace

TEST_F(NotAnAdministrator, IsRefusedWithPolkitsTextAsThePage) {
    if (Role() == "denied") {
        const std::string dir = MakeTempFolder("voralic-denied").string();
        for (const char* verb : {"stop"}) {
            SCOPED_TRACE(verb);
            std::vector<PageMessage> page;
            PageDialogs dialogs;
            dialogs.message = [&page](const PageMessage& m) { page.push_back(m); };
            const std::string button = "Stop";
            ServiceControlOutcome core = RunServiceControl(button, dialogs, name);
            EXPECT_EQ(core.result.result, AuditResult::Refused);
            ASSERT_EQ(page.size(), 1u);
            VoralicRun r = run_voralic({"service", verb}, dir, {});
            EXPECT_EQ(r.status, 11) << r.err;
            EXPECT_EQ(r.err, text_of(page[0]));
            EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
        }
        return;
    }
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
    EXPECT_EQ(run_as("vora-denied", "denied"), 0);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning) << "the service is as it was";
}
