// voralic install and upgrade from an installer's payload against a real systemd user instance
// (scripts/with-user-systemd): each case once through the installer's work as the window calls
// it and once through voralic, with the same messages and result; a refused case changes
// nothing.
#include "voralic_run.h"

#include "admin/installer/installer_install.h"
#include "admin/installer/installer_upgrade.h"
#include "installer_test_util.h"
#include "platform/last_error.h"
#include "private_systemd.h"
#include "service/service_control.h"
#include "service/systemd_unit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>

namespace {

using Json = nlohmann::json;
using Lines = std::vector<std::string>;
using Messages = std::vector<PageMessage>;

// Packed into the payload as RAVODU.EXE and read again after an installation or upgrade, where the
// installed file must equal it byte for byte.
const fs::path built_server = VORA_SERVICE_EXE;

// Rebuilds the page's message type from voralic's JSON, in the same order, so that one vector
// comparison checks count, order, titles and lines together.
Messages messages_of(const Json& doc) {
    Messages all;
    for (const Json& m : doc["messages"])
        all.push_back({m["title"], m["lines"].get<Lines>()});
    return all;
}

// Runs a case in this process through Core and in a child process through Voralic. Both act on the
// one registered service name, so a test must put the starting state back between the two runs, or
// the second would meet what the first left.
struct VoralicInstaller : InstallerDir {
    const std::string name = kLicenseServiceName;
    fs::path setup;   // the installer: the server and a sample license
    fs::path install; // the service's installation, when the case makes one
    fs::path fresh;   // the folder of a new installation
    // Made once for a test, so both runs of a case get the same text. The free port lets the
    // installed server start beside others, and the text differs from the payload's sample, which
    // shows whether an upgrade kept the license.
    const std::string server_data =
        "HOST: localhost\nPORT: " + std::to_string(FreeLoopbackPort()) + "\n";
    std::map<std::string, std::optional<std::string>> env{{"VORA_SERVICE_MANAGER", "user"}};

    void SetUp() override {
        // The skip comes before the base class sets anything up. TearDown still runs after a skip
        // and finds root empty.
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        InstallerDir::SetUp();
        // The service calls made in this process read this process's environment; voralic gets the
        // same setting through env. Both must reach the user instance, or the two runs would act
        // on different service managers.
        setenv("VORA_SERVICE_MANAGER", "user", 1);
        setup = root / "setup";
        WriteFile(root / "server_data.sample", "HOST: localhost\nPORT: 31010\n");
        // An entry gives its kind, its name in the archive, its mode and its source file. The
        // server's mode, 0755, is what the installed program is later checked for.
        ASSERT_TRUE(
            PackArchive({{"file", "RAVODU.EXE", "0755", built_server},
                         {"file", "server_data.sample", "0644", root / "server_data.sample"}},
                        setup));
        install = root / "install";
        fresh = root / "fresh";
        // Clears a service left by an earlier run. The results are ignored because usually there
        // is none to stop or remove.
        ServiceStop(name);
        ServiceUninstall(name);
    }
    void TearDown() override {
        if (root.empty())
            return;
        // The service is stopped and unregistered before the base class's teardown, because its
        // program lies under root.
        ServiceStop(name);
        ServiceUninstall(name);
        InstallerDir::TearDown();
    }

    // No service; an empty folder for the new installation.
    void NoService() {
        ServiceStop(name);
        ServiceUninstall(name);
        // Removing the folder first discards what the previous run installed, so the later checks
        // for an empty folder mean something.
        fs::remove_all(fresh);
        fs::create_directories(fresh);
    }
    // An installation whose server differs from the payload's, registered as the service.
    void Installation(bool running) {
        NoService();
        fs::remove_all(install);
        fs::create_directories(install);
        // The appended text makes the file differ from the payload's server while the program can
        // still be run, so an upgrade has something to replace.
        WriteFile(install / "RAVODU.EXE", ReadFile(built_server) + "older build");
        // The service has to execute the file, so the owner needs the execute bit as well as read
        // and write.
        fs::permissions(install / "RAVODU.EXE", fs::perms::owner_all);
        WriteFile(install / "server_data", server_data);
        // A fatal assertion leaves this helper but not its caller, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(ServiceInstallPath(name, (install / "RAVODU.EXE").string()), kServiceInstalled)
            << platform_last_error_text();
        if (running) {
            ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
        }
    }

    // The window's work on the payload, from the folder voralic would start in.
    ActionOutcome
    Core(const std::function<ActionOutcome(const InstallerState&, const PageDialogs&)>& work,
         Messages& shown) {
        OpenInstaller installer;
        EXPECT_TRUE(installer.Open(setup));
        installer.state.open_folder = false; // the window's folder opening is not compared
        PageDialogs dialogs;
        // Messages are collected in order instead of shown; the last one is what a refusal is
        // compared with.
        dialogs.message = [&shown](const PageMessage& m) { shown.push_back(m); };
        fs::current_path(root);
        ActionOutcome result = work(installer.state, dialogs);
        // Set again in case the work changed it, since the current folder belongs to the whole
        // test process.
        fs::current_path(root);
        return result;
    }
    Json Voralic(const Lines& args, int want_status) {
        Lines all = {"--payload", setup.string(), "--json"};
        all.insert(all.end(), args.begin(), args.end());
        VoralicRun r = run_voralic(all, root.string(), env);
        EXPECT_EQ(r.status, want_status) << r.err;
        // With exceptions turned off, output that is not JSON gives a discarded value, and the
        // next expectation can print it.
        Json doc = Json::parse(r.out, nullptr, false);
        EXPECT_FALSE(doc.is_discarded()) << r.out;
        return doc;
    }
};

// The page's outcome is the reference: messages, result word, code and title must agree, so a
// difference in wording alone fails.
void ExpectSame(const Json& doc, const Messages& page, const ActionOutcome& core) {
    EXPECT_EQ(messages_of(doc), page);
    EXPECT_EQ(doc["result"]["result"], audit_result_name(core.result));
    EXPECT_EQ(doc["result"]["code"], core.code);
    EXPECT_EQ(doc["result"]["title"], core.title);
}

} // namespace

TEST_F(VoralicInstaller, NewInstallationCreatesTheServiceAsThePage) {
    NoService();
    Messages page;
    ActionOutcome core = Core(
        [&](const InstallerState& s, const PageDialogs& d) {
            // The two false values stand for --copy-license and --reregister left out, as in the
            // voralic command below.
            return InstallNewCopy(s, d, fresh.string(), false, false);
        },
        page);
    EXPECT_EQ(core.result, AuditResult::Done);
    EXPECT_EQ(core.code, kInstallDone);

    NoService();
    Json doc = Voralic({"install", fresh.string()}, 0);
    ExpectSame(doc, page, core);
    const std::string exe = (fresh / "RAVODU.EXE").string();
    EXPECT_EQ(ServiceGetBinaryPath(name), exe);
    EXPECT_EQ(ReadFile(exe), ReadFile(built_server));
    EXPECT_EQ(FileMode(exe), 0755u);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateStopped) << "created, not started";
    // Core turned the folder opening off, so a record here could come only from voralic's run.
    EXPECT_FALSE(fs::exists(opened_record())) << "voralic opens no file browser";
}

TEST_F(VoralicInstaller, UpgradeWithRestartReplacesTheRunningServerAsThePage) {
    ASSERT_NO_FATAL_FAILURE(Installation(true));
    Messages page;
    ActionOutcome core = Core([](const InstallerState& s,
                                 const PageDialogs& d) { return UpgradeInstallation(s, d, true); },
                              page);
    EXPECT_EQ(core.result, AuditResult::Done);
    EXPECT_EQ(core.code, kUpgradeDone);

    // The first upgrade already replaced the server, so the older installation is built anew for
    // voralic.
    ASSERT_NO_FATAL_FAILURE(Installation(true));
    // Read while the old server runs; a different MainPID afterwards shows a real restart, not
    // just a service that is still running.
    const std::string pid_before = UnitProperty(service_unit_name(name), "MainPID");
    Json doc = Voralic({"upgrade", "--restart"}, 0);
    ExpectSame(doc, page, core);
    EXPECT_EQ(ReadFile(install / "RAVODU.EXE"), ReadFile(built_server));
    EXPECT_EQ(ReadFile(install / "server_data"), server_data) << "the license is kept";
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
    EXPECT_NE(UnitProperty(service_unit_name(name), "MainPID"), pid_before);
}

// Each refused case: the page's message, exit code 13, and nothing changed.
TEST_F(VoralicInstaller, RefusedCasesChangeNothingAsThePage) {
    // Describes one refusal twice, as voralic's arguments and as the page's call. Both functions
    // take the fixture, so the lambdas need no captures.
    struct Case {
        const char* what;
        bool service;
        std::function<Lines(VoralicInstaller&)> args;
        std::function<ActionOutcome(VoralicInstaller&, const InstallerState&, const PageDialogs&)>
            work;
        const char* title;
    };
    const Case cases[] = {
        {"a missing folder", false,
         [](VoralicInstaller& t) {
             return Lines{"install", (t.root / "missing").string()};
         },
         [](VoralicInstaller& t, const InstallerState& s, const PageDialogs& d) {
             return InstallNewCopy(s, d, (t.root / "missing").string(), false, false);
         },
         "INVALID INSTALLATION DIRECTORY!"},
        {"a file for the folder", false,
         [](VoralicInstaller& t) {
             return Lines{"install", (t.root / "setup").string()};
         },
         [](VoralicInstaller& t, const InstallerState& s, const PageDialogs& d) {
             return InstallNewCopy(s, d, (t.root / "setup").string(), false, false);
         },
         "INVALID INSTALLATION DIRECTORY!"},
        {"a license that cannot be copied", true,
         [](VoralicInstaller& t) {
             return Lines{"install", t.fresh.string(), "--copy-license", "--reregister"};
         },
         [](VoralicInstaller& t, const InstallerState& s, const PageDialogs& d) {
             return InstallNewCopy(s, d, t.fresh.string(), true, true);
         },
         "RAVODU SERVICE NOT CHANGED"},
        {"no service to upgrade", false, [](VoralicInstaller&) { return Lines{"upgrade"}; },
         [](VoralicInstaller&, const InstallerState& s, const PageDialogs& d) {
             // The page's call asks for a restart and voralic's does not; without a service both
             // end in the same refusal.
             return UpgradeInstallation(s, d, true);
         },
         "NO RAVODU SERVICE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called three times for a case: before the page's work, before voralic's text run and
        // before its JSON run.
        auto prepare = [&] {
            if (c.service) {
                Installation(false);
                // A license the copy cannot read: a folder in its place.
                fs::remove(install / "server_data");
                // The file has to be removed first, because a folder cannot be made where a
                // regular file stands.
                fs::create_directories(install / "server_data");
            } else {
                NoService();
            }
        };
        ASSERT_NO_FATAL_FAILURE(prepare());
        Messages page;
        ActionOutcome core =
            Core([&](const InstallerState& s, const PageDialogs& d) { return c.work(*this, s, d); },
                 page);
        EXPECT_EQ(core.result, AuditResult::Failed);
        EXPECT_EQ(core.title, c.title);

        ASSERT_NO_FATAL_FAILURE(prepare());
        // Empty in the cases without a service, the old program's path in the license case. The
        // same comparison later covers both.
        const std::optional<std::string> registered = ServiceGetBinaryPath(name);
        Lines args = c.args(*this);
        // This run leaves out --json, so the arguments are built here and not by Voralic, and the
        // refusal can be read as text on standard error.
        args.insert(args.begin(), {"--payload", setup.string()});
        VoralicRun r = run_voralic(args, root.string(), env);
        EXPECT_EQ(r.status, 13) << r.err;
        ASSERT_FALSE(page.empty());
        std::string want;
        // Text output carries the page's last message: its title, then its lines, each ended by a
        // newline.
        for (const std::string& line : page.back().lines)
            want += line + "\n";
        EXPECT_EQ(r.err, page.back().title + "\n" + want);
        EXPECT_EQ(ServiceGetBinaryPath(name), registered) << "the service is as it was";
        EXPECT_TRUE(fs::is_empty(fresh)) << "nothing was installed";

        ASSERT_NO_FATAL_FAILURE(prepare());
        Json doc = Voralic(c.args(*this), 13);
        ExpectSame(doc, page, core);
        EXPECT_EQ(doc["error"]["title"], c.title);
    }
}

TEST_F(VoralicInstaller, APayloadThatCannotBeReadIsSaid) {
    WriteFile(root / "text", "not an installer\n");
    // A file that does not exist and one that is no archive share exit code 12 but are told apart
    // by title.
    const std::pair<fs::path, const char*> cases[] = {
        {root / "absent", "CANNOT OPEN ARCHIVE!"},
        {root / "text", "NO RAVODU ARCHIVE"},
    };
    for (const auto& [payload, title] : cases) {
        NoService();
        VoralicRun r = run_voralic({"--payload", payload.string(), "install", fresh.string()},
                                   root.string(), env);
        EXPECT_EQ(r.status, 12) << r.err;
        EXPECT_TRUE(r.err.starts_with(std::string(title) + "\n")) << r.err;
        // The message must also name the payload, so that the user can see which path was wrong.
        EXPECT_NE(r.err.find(payload.string()), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(fresh));
        EXPECT_FALSE(ServiceGetBinaryPath(name));
    }
}
