// The installer's sections, new installations and upgrades against a real systemd user
// instance, which scripts/with-user-systemd starts for this program in a private mount
// namespace.
#include "admin/installer/installer_install.h"
#include "admin/installer/installer_sections.h"
#include "admin/installer/installer_upgrade.h"
#include "file_size_limit.h"
#include "installer_test_util.h"
#include "platform/last_error.h"
#include "private_systemd.h"
#include "service/service_control.h"
#include "service/systemd_unit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

namespace {

// The server program as built, which the tests pack, install and run.
const fs::path built_server = VORA_SERVICE_EXE;

// Fixture for one service under a name of its own and one existing installation in root/install. A
// test opens a payload with OpenSetup or OpenCarryingLicense, mostly calls MakeInstallation to
// write and register the old version, and then runs an upgrade or a new installation on
// installer.state. The service manager and the files are real; the dialogs are recorded.
struct ServiceInstaller : InstallerDir {
    std::string name = UniqueServiceName("VORA Installer Test");
    fs::path install; // the existing installation: RAVODU.EXE and its server_data
    std::string server_data;
    OpenInstaller installer;

    void SetUp() override {
        // The skip returns before the base has made its directory, so root stays empty. gtest runs
        // TearDown after a skip too, and TearDown tells by the empty root that there is nothing to
        // undo.
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        InstallerDir::SetUp();
        // Set before the test's first service call, so that the calls go to the user instance.
        setenv("VORA_SERVICE_MANAGER", "user", 1);
        install = root / "install";
        fs::create_directories(install);
        // Just the text of a license file, with a port that was free a moment ago;
        // MakeInstallation writes it to disk.
        server_data = "HOST: localhost\nPORT: " + std::to_string(FreeLoopbackPort()) + "\n";
        // The installer acts on the service named in its state, so this has to be the test's own
        // name.
        installer.state.service_name = name;
    }
    void TearDown() override {
        if (root.empty())
            return;
        // Stopped before it is removed, and both before the base cleans up. The results are
        // ignored because some tests leave no service behind.
        ServiceStop(name);
        ServiceUninstall(name);
        InstallerDir::TearDown();
    }

    // The built installer when there is one, else an archive of the same members.
    void OpenSetup() {
#ifdef VORA_INSTALLER_PATH
        fs::path archive = VORA_INSTALLER_PATH;
#else
        fs::path archive = root / "setup";
        WriteFile(root / "server_data.sample", "HOST: localhost\nPORT: 31010\n");
        ASSERT_TRUE(
            PackArchive({{"file", "RAVODU.EXE", "0755", built_server},
                         {"file", "server_data.sample", "0644", root / "server_data.sample"}},
                        archive));
#endif
        ASSERT_TRUE(installer.Open(archive));
        // Which of the two names comes first depends on the archive used: the one packed here
        // starts with the server.
        std::string key = installer.state.table->name;
        ASSERT_TRUE(key == "vora-license-info" || key == "RAVODU.EXE") << key;
    }
    // A payload anyone could pack with vora-pack: the server and a license of its own.
    void OpenCarryingLicense() {
        // Packed with mode 0755, which no license in these tests is expected to have, so a
        // replaced license shows by its mode as well as its text.
        WriteFile(root / "carried", "LICENSE FROM THE PAYLOAD\n");
        ASSERT_TRUE(PackArchive({{"file", "RAVODU.EXE", "0755", built_server},
                                 {"file", "server_data", "0755", root / "carried"}},
                                root / "carrying"));
        ASSERT_TRUE(installer.Open(root / "carrying"));
    }
    // Flips the mark of the line with this key; item numbers count from 1, hence the index plus
    // one.
    void Unmark(const std::string& key) {
        auto& items = installer.state.display;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].key == key)
                ToggleArchiveEntry(items, {static_cast<int>(i) + 1});
    }
    void UnmarkAll() {
        for (const ArchiveMember* m = installer.state.table; m; m = m->next)
            if (m->type == ARCHIVE_FILE)
                Unmark(m->name);
    }
    // An installation whose files differ from the installer's, registered as the service.
    void MakeInstallation(bool start) {
        // Bytes added behind the end of a program do not stop it from running, so this older
        // version can be started and still differs from the payload's.
        WriteFile(install / "RAVODU.EXE", ReadFile(built_server) + "older build");
        // 0700, while the payload packs 0755: the mode tells which of the two versions is in
        // place.
        fs::permissions(install / "RAVODU.EXE", fs::perms::owner_all);
        WriteFile(install / "server_data", server_data);
        fs::permissions(install / "server_data", fs::perms::owner_read | fs::perms::owner_write);
        // Registers the program without starting it; the start is a step of its own.
        ASSERT_EQ(ServiceInstallPath(name, (install / "RAVODU.EXE").string()), kServiceInstalled)
            << platform_last_error_text();
        if (start) {
            ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
        }
    }
};

const PageMessage kSuccess = {"RAVODU ARCHIVE EXTRACTION SUCCESSFUL",
                              {"There were no errors reported during extraction"}};

// The success box of an extraction that met a license in dir and left it there.
PageMessage SuccessKeeping(const fs::path& dir) {
    PageMessage m = kSuccess;
    m.lines.push_back("The existing license file was kept, not replaced:");
    m.lines.push_back((dir / "server_data").string());
    return m;
}

} // namespace

TEST_F(ServiceInstaller, WithoutServiceNoSectionsAndInstallCreatesIt) {
    // An ASSERT in a helper ends the helper and not the test, so the call is wrapped to stop the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    InstallerSections s = DecideInstallerSections(name);
    EXPECT_FALSE(s.upgrade || s.restart_toggle || s.reregister_toggle || s.copy_license_toggle);

    recorded.messages.clear();
    // An upgrade finds its directory through the registered service. Without one it has no target,
    // so it reports a failure with its own code.
    ActionOutcome upgrade = UpgradeInstallation(installer.state, recorded.dialogs(), true);
    EXPECT_EQ(recorded.messages,
              (std::vector<PageMessage>{{"NO RAVODU SERVICE",
                                         {"No service is installed, so there is no installation "
                                          "to upgrade:",
                                          name}}}))
        << "nothing to upgrade, and that is said";
    EXPECT_EQ(upgrade.result, AuditResult::Failed);
    EXPECT_EQ(upgrade.code, kUpgradeNoService);
    recorded.messages.clear();

    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    const std::string exe = (fresh / "RAVODU.EXE").string();
    // The last two arguments ask to copy the existing license and to point the existing service at
    // the new program. Both are off, but as no service of this name exists, one is created.
    InstallNewCopy(installer.state, recorded.dialogs(), fresh.string(), false, false);
    EXPECT_EQ(recorded.messages,
              (std::vector<PageMessage>{kSuccess, {"DEBUG!", {"Installing Service:", exe}}}));
    EXPECT_EQ(ServiceGetBinaryPath(name), exe);
    EXPECT_EQ(ReadFile(exe), ReadFile(built_server));
    EXPECT_EQ(ServiceQueryState(name), kServiceStateStopped) << "created, not started";
}

TEST_F(ServiceInstaller, RelativeInstallDirectoryRegistersItsAbsolutePath) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    fs::create_directories(root / "fresh");
    // Makes the typed "fresh" mean root/fresh.
    fs::current_path(root);
    InstallNewCopy(installer.state, recorded.dialogs(), "fresh", false, false);
    const std::string exe = (root / "fresh" / "RAVODU.EXE").string();
    ASSERT_FALSE(recorded.messages.empty());
    EXPECT_EQ(recorded.messages.back(), (PageMessage{"DEBUG!", {"Installing Service:", exe}}));
    // The service manager starts the program without knowing the installer's working directory, so
    // a registered relative path would lead nowhere.
    EXPECT_EQ(ServiceGetBinaryPath(name), exe);
}

TEST_F(ServiceInstaller, SectionsFollowTheServiceAndItsLicense) {
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(false));
    InstallerSections s = DecideInstallerSections(name);
    EXPECT_TRUE(s.upgrade);
    // The directory comes from the program path registered with the service.
    EXPECT_EQ(s.installation_dir, install.string());
    EXPECT_FALSE(s.restart_toggle) << "stopped";
    EXPECT_TRUE(s.reregister_toggle);
    EXPECT_TRUE(s.copy_license_toggle);

    ASSERT_EQ(ServiceStart(name), kServiceStarted);
    fs::remove(install / "server_data");
    // The sections are a result computed at one moment, so they are asked for again after the
    // service was started and its license removed.
    s = DecideInstallerSections(name);
    EXPECT_TRUE(s.restart_toggle) << "running";
    EXPECT_FALSE(s.copy_license_toggle) << "no license to copy";
}

TEST_F(ServiceInstaller, UpgradeWithRestartReplacesTheRunningInstallation) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(true));
    // Whether the service is running cannot tell a restart from no restart, as it runs before and
    // after; a new process id can.
    const std::string pid_before = UnitProperty(service_unit_name(name), "MainPID");
    recorded.messages.clear();

    // Every file marked, as the form starts: the payload carries no license to replace.
    UpgradeInstallation(installer.state, recorded.dialogs(), true);

    EXPECT_EQ(recorded.messages, std::vector<PageMessage>{kSuccess});
    // Busy is switched on and off twice, and is off at the end.
    EXPECT_EQ(recorded.busy, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(ReadFile(install / "RAVODU.EXE"), ReadFile(built_server));
    // The mode packed with the member has replaced the old 0700.
    EXPECT_EQ(FileMode(install / "RAVODU.EXE"), 0755u);
    EXPECT_TRUE(fs::exists(install / "server_data.sample"));
    EXPECT_EQ(ReadFile(install / "server_data"), server_data);
    EXPECT_EQ(FileMode(install / "server_data"), 0600u);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
    EXPECT_NE(UnitProperty(service_unit_name(name), "MainPID"), pid_before)
        << "stopped and started again";
    EXPECT_EQ(WaitForOpened(), install.string() + " .");
}

TEST_F(ServiceInstaller, UpgradeWithoutRestartLeavesTheServiceAlone) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(true));
    const std::string pid_before = UnitProperty(service_unit_name(name), "MainPID");
    UpgradeInstallation(installer.state, recorded.dialogs(), false);
    EXPECT_EQ(recorded.messages, std::vector<PageMessage>{kSuccess});
    // The old program is still running from this path. Linux refuses to write into the file of a
    // running program, so the upgrade works only by putting a new file under the name.
    EXPECT_EQ(ReadFile(install / "RAVODU.EXE"), ReadFile(built_server));
    // The same process goes on with the old program; the new one takes effect at the next start.
    EXPECT_EQ(UnitProperty(service_unit_name(name), "MainPID"), pid_before);
}

TEST_F(ServiceInstaller, UnmarkedUpgradeWithRestartStillStopsAndStarts) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(true));
    const std::string pid_before = UnitProperty(service_unit_name(name), "MainPID");
    // The license is not a member of this payload, so unmarking the files leaves nothing to
    // extract.
    UnmarkAll();
    UpgradeInstallation(installer.state, recorded.dialogs(), true);
    EXPECT_EQ(recorded.messages,
              (std::vector<PageMessage>{
                  {"RAVODU ARCHIVE EXTRACTION", {"You have not chosen any files to extract."}}}));
    // The restart was asked for separately from the files, so it takes place although the
    // extraction was refused.
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning);
    EXPECT_NE(UnitProperty(service_unit_name(name), "MainPID"), pid_before);
    EXPECT_EQ(ReadFile(install / "RAVODU.EXE"), ReadFile(built_server) + "older build");
}

TEST_F(ServiceInstaller, UpgradeKeepsTheLicenseWhenThePayloadCarriesOne) {
    ASSERT_NO_FATAL_FAILURE(OpenCarryingLicense());
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(true));
    UpgradeInstallation(installer.state, recorded.dialogs(), true);
    // One box for the whole upgrade: the notice about the kept license is added to the success
    // lines.
    EXPECT_EQ(recorded.messages, std::vector<PageMessage>{SuccessKeeping(install)});
    EXPECT_EQ(ReadFile(install / "server_data"), server_data);
    EXPECT_EQ(FileMode(install / "server_data"), 0600u);
    EXPECT_EQ(ReadFile(install / "RAVODU.EXE"), ReadFile(built_server));
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning) << "restarted on its own license";
}

TEST_F(ServiceInstaller, StartFailureAfterUpgradeKeepsTheStopTitle) {
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(true));
    // A script that ends at once with an error: the extraction succeeds, but the service cannot
    // come up afterwards.
    WriteFile(root / "broken", "#!/bin/sh\nexit 1\n");
    ASSERT_TRUE(PackArchive({{"file", "RAVODU.EXE", "0755", root / "broken"}}, root / "bad"));
    ASSERT_TRUE(installer.Open(root / "bad"));
    UpgradeInstallation(installer.state, recorded.dialogs(), true);
    // The files are in place before the start is tried, so the success box comes first and the
    // failed start follows in a box of its own.
    ASSERT_EQ(recorded.messages.size(), 2u);
    EXPECT_EQ(recorded.messages[0], kSuccess);
    // A failed start appears under the title for a failed stop; the first line of the box tells
    // which of the two it was.
    EXPECT_EQ(recorded.messages[1].title, "FAILED TO STOP RAVODU SERVICE");
    ASSERT_EQ(recorded.messages[1].lines.size(), 2u);
    EXPECT_EQ(recorded.messages[1].lines[0], "StartService for RAVODU Service timed out");
}

TEST_F(ServiceInstaller, UpgradeDirectoryThatIsGone) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    fs::path gone = root / "gone";
    // Registering does not require the program to exist, which makes it possible to have a service
    // whose directory is missing.
    ASSERT_EQ(ServiceInstallPath(name, (gone / "RAVODU.EXE").string()), kServiceInstalled)
        << platform_last_error_text();
    UpgradeInstallation(installer.state, recorded.dialogs(), false);
    EXPECT_EQ(recorded.messages,
              (std::vector<PageMessage>{{"CANNOT CD TO DIRECTORY",
                                         {"Cannot change to upgrade directory:", gone.string()}}}));
    // The upgrade does not make the missing directory, so no new installation appears by accident.
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(ServiceInstaller, NewInstallationCopiesTheLicenseAndRepointsTheService) {
    // The payload's own license must replace neither the copy's bytes nor its mode.
    ASSERT_NO_FATAL_FAILURE(OpenCarryingLicense());
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(false));
    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    WriteFile(fresh / "server_data", "stale\n");
    // Three other licenses are in play, with modes of their own: the existing one 0600, this stale
    // one 0440 and the payload's 0755. The expected 0640 equals none of them.
    fs::permissions(fresh / "server_data", fs::perms::owner_read | fs::perms::group_read);

    InstallNewCopy(installer.state, recorded.dialogs(), fresh.string(), true, true);

    // The copied license is reported as the existing one: it is in the new directory before the
    // payload is extracted, and the rule that keeps a license then protects it from the payload's.
    EXPECT_EQ(recorded.messages, std::vector<PageMessage>{SuccessKeeping(fresh)});
    EXPECT_EQ(ReadFile(fresh / "server_data"), server_data);
    EXPECT_EQ(FileMode(fresh / "server_data"), 0640u) << "writable for its owner only";
    // The service existed and re-pointing was asked for, so it now names the new program.
    EXPECT_EQ(ServiceGetBinaryPath(name), (fresh / "RAVODU.EXE").string());
    EXPECT_EQ(ReadFile(fresh / "RAVODU.EXE"), ReadFile(built_server));
}

TEST_F(ServiceInstaller, InstallOverALicensedDirectoryKeepsItsLicense) {
    ASSERT_NO_FATAL_FAILURE(OpenCarryingLicense());
    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    WriteFile(fresh / "server_data", server_data);
    const std::string exe = (fresh / "RAVODU.EXE").string();
    // No copy is asked for and there is no service to copy from; the license kept here is the one
    // already lying in the chosen directory.
    InstallNewCopy(installer.state, recorded.dialogs(), fresh.string(), false, false);
    EXPECT_EQ(recorded.messages,
              (std::vector<PageMessage>{SuccessKeeping(fresh),
                                        {"DEBUG!", {"Installing Service:", exe}}}));
    EXPECT_EQ(ReadFile(fresh / "server_data"), server_data);
    EXPECT_EQ(ReadFile(exe), ReadFile(built_server));
}

TEST_F(ServiceInstaller, MissingLicenseIsReportedAndTheInstallationGoesOn) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(false));
    // The service stays registered, so the installer still knows where the license should be and
    // can name that path.
    fs::remove(install / "server_data");
    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    // Copying is asked for and re-pointing is not, so the service has to go on naming the old
    // program.
    InstallNewCopy(installer.state, recorded.dialogs(), fresh.string(), true, false);
    const std::string source = (install / "server_data").string();
    // The warning comes before the success box, as the copy is tried before the extraction.
    EXPECT_EQ(
        recorded.messages,
        (std::vector<PageMessage>{
            {"MISSING LICENSE FILE!", {"Cannot find source license file", source}}, kSuccess}));
    EXPECT_TRUE(fs::exists(fresh / "RAVODU.EXE"));
    EXPECT_EQ(ServiceGetBinaryPath(name), (install / "RAVODU.EXE").string()) << "not re-pointed";
}

// Links a member of the license administrators can plant in the installation and in the new
// folder: the copy neither reads through the one (a file only root may read would be copied
// for every reader of the license) nor writes through the other (root would write anywhere).
TEST_F(ServiceInstaller, CopyingTheLicenseNeverGoesThroughAPlantedLink) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(false));
    const fs::path secret = root / "shadow";
    const fs::path victim = root / "cron";
    WriteFile(secret, "root:secret\n");
    WriteFile(victim, "precious\n");
    // The test's own user may still read the file, so following the link would succeed and the
    // copy would show up in the new folder.
    fs::permissions(secret, fs::perms::owner_read);
    const fs::path source = install / "server_data";
    fs::remove(source);
    fs::create_symlink(secret, source);
    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    InstallNewCopy(installer.state, recorded.dialogs(), fresh.string(), true, false);
    ASSERT_FALSE(recorded.messages.empty());
    EXPECT_EQ(recorded.messages[0],
              (PageMessage{"CANNOT READ LICENSE FILE!",
                           {"Cannot open existing license file for reading", source.string(),
                            "Is a symbolic link, which is not followed"}}));
    // symlink_status looks at the entry itself, so even a link that leads nowhere would count as
    // present here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(fresh / "server_data")));

    // Second half, with the roles exchanged: the source is a plain file again, and the link now
    // waits where the copy is to be written.
    fs::remove(source);
    WriteFile(source, server_data);
    fs::path other = root / "other";
    fs::create_directories(other);
    fs::create_symlink(victim, other / "server_data");
    recorded.messages.clear();
    // The service was not re-pointed by the first run, so the license is still read from install.
    InstallNewCopy(installer.state, recorded.dialogs(), other.string(), true, false);
    // The link's target is untouched and the link itself has given way to a plain file holding the
    // license.
    EXPECT_EQ(ReadFile(victim), "precious\n");
    EXPECT_FALSE(fs::is_symlink(other / "server_data"));
    EXPECT_EQ(ReadFile(other / "server_data"), server_data);
}

// Tells whether dir is free of files ending in ".vora-part", the unfinished ones. Looks at the
// entries of dir itself and not into directories below it.
bool NothingHalfWrittenIn(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().ends_with(".vora-part"))
            return false;
    return true;
}

// An upgrade that cannot be written leaves the running installation as it was: the service is
// never stopped, no program is cut short, and the box says what failed and what was kept.
TEST_F(ServiceInstaller, AnUpgradeThatCannotBeWrittenKeepsTheRunningInstallation) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_NO_FATAL_FAILURE(MakeInstallation(true));
    // Read before the attempt, to compare the whole program afterwards and not just its size.
    const std::string old_server = ReadFile(install / "RAVODU.EXE");
    {
        // No file may grow past 64 bytes, far less than the server needs, so writing it fails as
        // on a full disk. The block keeps the limit to the upgrade alone.
        FileSizeLimit full(64);
        UpgradeInstallation(installer.state, recorded.dialogs(), true);
    }
    ASSERT_FALSE(recorded.messages.empty());
    const PageMessage& last = recorded.messages.back();
    EXPECT_EQ(last.title, "RAVODU ARCHIVE NOT EXTRACTED");
    // Checked before the lines are indexed; the second one carries the system's own error text.
    ASSERT_EQ(last.lines.size(), 3u);
    EXPECT_NE(last.lines[1].find("File too large"), std::string::npos) << last.lines[1];
    EXPECT_EQ(ReadFile(install / "RAVODU.EXE"), old_server);
    // Still the 0700 of the old program, so neither its content nor its mode was touched.
    EXPECT_EQ(FileMode(install / "RAVODU.EXE"), 0700u);
    EXPECT_EQ(ServiceQueryState(name), kServiceStateRunning) << "still running the old server";
    EXPECT_TRUE(NothingHalfWrittenIn(install));
}

// A new installation whose files cannot all be written gets no service pointed at it.
TEST_F(ServiceInstaller, ANewInstallationThatCannotBeWrittenGetsNoService) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    {
        // The same 64-byte limit, this time with neither an installation nor a service beforehand.
        FileSizeLimit full(64);
        InstallNewCopy(installer.state, recorded.dialogs(), fresh.string(), false, false);
    }
    ASSERT_FALSE(recorded.messages.empty());
    EXPECT_EQ(recorded.messages.back().title, "RAVODU ARCHIVE NOT EXTRACTED");
    // A service is registered only after the files are in place; otherwise it would name a program
    // that is not there.
    EXPECT_FALSE(ServiceGetBinaryPath(name)) << "no service for an incomplete installation";
    EXPECT_FALSE(fs::exists(fresh / "RAVODU.EXE"));
    EXPECT_TRUE(NothingHalfWrittenIn(fresh));
}
