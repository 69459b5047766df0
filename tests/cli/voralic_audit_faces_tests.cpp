// The audit records of a license import, a license request, the end of a job, each change of
// the service, a New Installation and an Upgrade, each done once through the page's work as the
// window does it and once through voralic, read back with voralic audit from the journal of a
// booted system (scripts/with-system-systemd): both records of each, with their face, target and
// result, and never the license's contents nor the job-end key.
#include "voralic_run.h"

#include "admin/installer/installer_install.h"
#include "admin/installer/installer_upgrade.h"
#include "admin/request/license_file.h"
#include "admin/request/license_request.h"
#include "admin/servers/job_end.h"
#include "admin/service/service_control_work.h"
#include "booted_system.h"
#include "installer_test_util.h"
#include "page_test_util.h"
#include "platform/last_error.h"
#include "ravodu_process.h"
#include "service/service_control.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Lines = std::vector<std::string>;
using Env = std::map<std::string, std::optional<std::string>>;

const char kKey[] = "00112233445566778899aabbccddeeff";

int64_t now_usec() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One record we expect: action, target, face, result.
struct Expected {
    std::string action;
    std::string target;
    std::string face;
    std::string result;
    std::string detail;
};

// The records from `since_usec` on, as voralic audit gives them.
std::vector<Json> records_since(int64_t since_usec, const std::string& dir) {
    VoralicRun run = run_voralic({"audit", "--json", "--since", "-1h"}, dir, {});
    Json doc = Json::parse(run.out, nullptr, false);
    std::vector<Json> found;
    if (doc.is_object() && doc.contains("records"))
        for (const Json& r : doc["records"])
            if (r["time_usec"].get<int64_t>() >= since_usec)
                found.push_back(r);
    return found;
}

// A detail of "*" matches any.
bool matches(const Json& r, const Expected& e) {
    return r["action"] == e.action && r["target"] == e.target && r["face"] == e.face &&
           r["result"] == e.result && (e.detail == "*" || r["detail"] == e.detail);
}

// Waits until every expected record is readable (journald takes each in its own time), 30 s at
// most; the records read last.
std::vector<Json> await_all(const std::vector<Expected>& expected, int64_t since_usec,
                            const std::string& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::vector<Json> records = records_since(since_usec, dir);
        size_t seen = 0;
        for (const Expected& e : expected)
            for (const Json& r : records)
                if (matches(r, e)) {
                    ++seen;
                    break;
                }
        if (seen == expected.size() || std::chrono::steady_clock::now() > deadline)
            return records;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string demo_data(const std::string& admin) {
    std::ifstream in(RAVODU_DEMO_DATA);
    std::ostringstream s;
    s << in.rdbuf() << "ADMIN: " << admin << "\n";
    return s.str();
}

using AuditedChanges = BootedSystem;

// Each expected record is read back exactly once; the records read, for further checks.
std::vector<Json> expect_each_once(const std::vector<Expected>& expected, int64_t since,
                                   const std::string& dir) {
    std::vector<Json> records = await_all(expected, since, dir);
    for (const Expected& e : expected) {
        size_t n = 0;
        for (const Json& r : records)
            n += matches(r, e);
        EXPECT_EQ(n, 1u) << e.action << " " << e.target << " " << e.face << " " << e.result;
    }
    return records;
}

} // namespace

TEST_F(AuditedChanges, EachChangeFromTheWindowAndFromVoralic) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    ScratchDir scratch;
    const std::string dir = scratch.root.string();
    const Env env{{"VORA_SERVICE_MANAGER", "system"}, {"VORA_JOB_END_KEY", kKey}};
    const std::string license = (install_dir / "server_data").string();
    const std::string secret = "SECRET-LICENSE-LINE-" + std::to_string(getpid());
    write_text(scratch.path("window_license"), "HOST: localhost\n" + secret + " window\n");
    write_text(scratch.path("voralic_license"), "HOST: localhost\n" + secret + " voralic\n");
    fs::create_directory(scratch.path("window_request"));
    fs::create_directory(scratch.path("voralic_request"));
    fs::create_directory(scratch.path("work"));
    fs::permissions(scratch.path("work"), fs::perms::owner_all);

    RavoduProcess server;
    ASSERT_TRUE(server.start(demo_data("root"), {}, kKey));
    const std::string server_text = std::to_string(server.port) + "@127.0.0.1";
    setenv("VORA_JOB_END_KEY", kKey, 1);

    const int64_t since = now_usec();
    // The window's work, as its pages call it.
    FakeDialogs window;
    window.files.push_back(scratch.path("window_license"));
    window.answers.push_back(true);
    window.directories.push_back(scratch.path("window_request"));
    const PageDialogs window_dialogs = window.dialogs();
    ASSERT_EQ(window_dialogs.face, AuditFace::Window);
    LicenseFileResult imported = OnLicenseFileAction(
        {"Import License File", ServiceGetBinaryPath(name), std::nullopt, {}}, window_dialogs);
    ASSERT_EQ(imported.outcome.result, AuditResult::Done) << imported.outcome.title;
    LicenseRequestResult requested = GenerateServerInfoRequest(
        {"Example Ltd", "admin@example.com", "555 0100", ""},
        {VORALIC_EXE, scratch.path("work") + "/", "licenses@vora.example"}, window_dialogs);
    ASSERT_EQ(requested.outcome.result, AuditResult::Done) << requested.outcome.title;
    JobEndResult ended = EndServerJob(server_text, {4312, "ws-alice"}, AuditFace::Window);
    ASSERT_EQ(ended.outcome.result, AuditResult::Done) << ended.outcome.title;

    // The same through voralic, and a refusal of each kind it can give.
    auto voralic = [&](const Lines& args, int status) {
        VoralicRun run = run_voralic(args, dir, env);
        EXPECT_EQ(run.status, status) << testing::PrintToString(args) << run.err;
    };
    voralic({"license", "import", "--yes", scratch.path("voralic_license")}, 0);
    voralic({"license", "import", scratch.path("window_license")}, 8); // no terminal, no --yes
    voralic({"request", "--company", "Example Ltd", "--email", "admin@example.com", "--phone",
             "555 0100", "--output", scratch.path("voralic_request")},
            0);
    voralic({"--server", server_text, "kill", "10077@ws-bob"}, 0);
    voralic({"--server", server_text, "kill", "4312@ws-alice"}, 5); // ended already
    voralic({"--face", "web", "--server", server_text, "kill", "999@nohost"}, 5);

    const std::string job = server_text + " ";
    const std::vector<Expected> expected = {
        {"license-import", license, "window", "done", ""},
        {"request", scratch.path("window_request") + "/VORA_SERVER_INFO", "window", "done", ""},
        {"end-job", job + "4312@ws-alice", "window", "done", ""},
        {"license-import", license, "voralic", "done", ""},
        {"license-import", license, "voralic", "refused", "IMPORT LICENSE FILE"},
        {"request", scratch.path("voralic_request") + "/VORA_SERVER_INFO", "voralic", "done", ""},
        {"end-job", job + "10077@ws-bob", "voralic", "done", ""},
        {"end-job", job + "4312@ws-alice", "voralic", "refused", "KILL ERROR"},
        {"end-job", job + "999@nohost", "web", "refused", "KILL ERROR"},
    };
    const std::vector<Json> records = expect_each_once(expected, since, dir);
    for (const Json& r : records) {
        const std::string text = r.dump();
        EXPECT_EQ(text.find(secret), std::string::npos) << "a license's contents: " << text;
        EXPECT_EQ(text.find(kKey), std::string::npos) << "the job-end key: " << text;
        if (r["action"] == "end-job" && r["result"] == "refused") {
            EXPECT_EQ(r["result_code"], -1) << text; // not found
        }
    }
    EXPECT_EQ(read_text(license), "HOST: localhost\n" + secret + " voralic\n");
}

// The service page's four buttons as the window presses them and voralic's service verbs, on
// the license service of the system manager: done when the change was made, failed when the
// service was not in a state for it.
TEST_F(AuditedChanges, EachServiceChangeFromTheWindowAndFromVoralic) {
    ScratchDir scratch;
    const std::string dir = scratch.root.string();
    const std::string service = kLicenseServiceName;
    const Env env{{"VORA_SERVICE_MANAGER", "system"}};
    ServiceUninstall(service);
    FakeDialogs window;
    const PageDialogs window_dialogs = window.dialogs();
    auto press = [&](const char* button, AuditResult wanted) {
        ServiceControlOutcome o = RunServiceControl(button, window_dialogs, service);
        EXPECT_EQ(o.result.result, wanted) << button << ": " << o.result.title;
    };
    auto voralic = [&](const char* verb, int status) {
        VoralicRun run = run_voralic({"service", verb}, dir, env);
        EXPECT_EQ(run.status, status) << verb << ": " << run.err;
    };
    const int64_t since = now_usec();
    press("Install", AuditResult::Done); // RAVODU.EXE beside this program
    voralic("install", 10);              // installed already
    voralic("uninstall", 0);
    press("Uninstall", AuditResult::Failed); // not installed
    // The installation the package makes, which the service can run from.
    ASSERT_EQ(ServiceInstallPath(service, service_exe), kServiceInstalled)
        << platform_last_error_text();
    press("Start", AuditResult::Done);
    voralic("stop", 0);
    voralic("start", 0);
    press("Stop", AuditResult::Done);
    ServiceUninstall(service);

    expect_each_once({{"service-install", service, "window", "done", "*"},
                      {"service-install", service, "voralic", "failed", "*"},
                      {"service-uninstall", service, "voralic", "done", "*"},
                      {"service-uninstall", service, "window", "failed", "*"},
                      {"service-start", service, "window", "done", "*"},
                      {"service-stop", service, "voralic", "done", "*"},
                      {"service-start", service, "voralic", "done", "*"},
                      {"service-stop", service, "window", "done", "*"}},
                     since, dir);
}

// The installer's New Installation and Upgrade from one payload, through its work as the window
// does them and through voralic --payload.
TEST_F(AuditedChanges, EachInstallationFromTheWindowAndFromVoralic) {
    ScratchDir scratch;
    const std::string dir = scratch.root.string();
    const std::string service = kLicenseServiceName;
    const Env env{{"VORA_SERVICE_MANAGER", "system"}};
    write_text(scratch.path("NEWS"), "upgraded\n");
    ASSERT_TRUE(PackArchive({{"file", "RAVODU.EXE", "0755", service_exe},
                             {"file", "NEWS", "0644", scratch.path("NEWS")}},
                            scratch.path("setup")));
    ServiceUninstall(service);
    ASSERT_EQ(ServiceInstallPath(service, service_exe), kServiceInstalled)
        << platform_last_error_text();
    for (const char* folder : {"window_copy", "voralic_copy"})
        fs::create_directory(scratch.path(folder));
    OpenInstaller installer;
    ASSERT_TRUE(installer.Open(scratch.path("setup")));
    installer.state.open_folder = false; // no desktop here to show the folder
    FakeDialogs window;
    const PageDialogs window_dialogs = window.dialogs();

    const int64_t since = now_usec();
    ActionOutcome copied =
        InstallNewCopy(installer.state, window_dialogs, scratch.path("window_copy"), false, false);
    EXPECT_EQ(copied.result, AuditResult::Done) << copied.title;
    ActionOutcome upgraded = UpgradeInstallation(installer.state, window_dialogs, false);
    EXPECT_EQ(upgraded.result, AuditResult::Done) << upgraded.title;
    for (const Lines& args :
         {Lines{"--payload", scratch.path("setup"), "install", scratch.path("voralic_copy")},
          Lines{"--payload", scratch.path("setup"), "upgrade"}}) {
        VoralicRun run = run_voralic(args, dir, env);
        EXPECT_EQ(run.status, 0) << testing::PrintToString(args) << run.err;
    }
    ServiceUninstall(service);

    const std::string installed = install_dir.string();
    expect_each_once({{"new-installation", scratch.path("window_copy"), "window", "done", "*"},
                      {"upgrade", installed, "window", "done", "*"},
                      {"new-installation", scratch.path("voralic_copy"), "voralic", "done", "*"},
                      {"upgrade", installed, "voralic", "done", "*"}},
                     since, dir);
}
