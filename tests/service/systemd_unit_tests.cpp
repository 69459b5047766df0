/*
 * Checks how a service name and a program path become a systemd unit file and are read back, how
 * systemd's states map to those of the Windows service manager, and which manager the environment
 * selects. The first tests work on strings and numbers alone and need no running systemd. The last
 * group changes environment variables of the whole process, so its fixture saves them before each
 * test and puts them back afterwards.
 */
#include "service/systemd_unit.h"

#include "platform/last_error.h"
#include "service/service_ops.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// Letters become lower case, each run of other characters becomes one '-', and none stays at
// either end. In "../../etc/passwd" the leading dots and slashes vanish and the last slash turns
// into '-', giving "etc-passwd.service", so a name cannot lead out of the unit folder. When
// nothing is left, the result is empty with no ".service" added.
TEST(UnitName, ComesFromTheServiceName) {
    const std::pair<const char*, const char*> cases[] = {
        {"VORA License Manager", "vora-license-manager.service"},
        {"  VORA  License--Manager ", "vora-license-manager.service"},
        {"../../etc/passwd", "etc-passwd.service"},
        {"a/b\nc", "a-b-c.service"},
        {"Test 42 7", "test-42-7.service"},
        {"", ""},
        {"-- / --", ""},
    };
    for (auto [name, unit] : cases)
        EXPECT_EQ(service_unit_name(name), unit) << name;
}

// Matches a whole line only, at the start of the text or after a line break, so that
// "ProtectHome=yes" is not found inside a longer line. A last line without its line break does not
// count.
bool has_line(const std::string& text, const std::string& line) {
    return text.starts_with(line + "\n") || text.find("\n" + line + "\n") != std::string::npos;
}

TEST(UnitFile, HoldsTheServiceAsGiven) {
    auto text = unit_file_text("VORA License Manager", "/opt/vora/RAVODU.EXE", false);
    ASSERT_TRUE(text);
    // The start of the file is fixed word for word. The lines between it and [Install] are left to
    // ConfinesTheServerToItsFolder.
    EXPECT_TRUE(text->starts_with(std::string(kUnitFileMark) +
                                  "\n[Unit]\n"
                                  "Description=VORA License Manager\n"
                                  "\n"
                                  "[Service]\n"
                                  "Type=notify\n"
                                  "ExecStart=:\"/opt/vora/RAVODU.EXE\"\n"
                                  "WorkingDirectory=/opt/vora\n"))
        << *text;
    EXPECT_TRUE(text->ends_with("\n[Install]\nWantedBy=multi-user.target\n")) << *text;
    EXPECT_TRUE(unit_file_is_ours(*text));
    // A program directly under the root has "/" as its folder, not an empty one. The user manager
    // also needs default.target, as multi-user.target belongs to the system manager.
    auto user = unit_file_text("VORA License Manager", "/RAVODU.EXE", true);
    ASSERT_TRUE(user);
    EXPECT_TRUE(has_line(*user, "WorkingDirectory=/"));
    EXPECT_TRUE(has_line(*user, "WantedBy=default.target"));
}

// The server may write its own folder only; under the system manager it runs as our user, in
// a user's manager as that user.
TEST(UnitFile, ConfinesTheServerToItsFolder) {
    // The absent lines matter as much as the present ones: they show that a setting for one kind
    // of manager or folder is not written for another. A '%' in a path is doubled, "/opt/100%"
    // becoming "/opt/100%%", because systemd expands specifiers there, while '$' stays as it is.
    struct Case {
        const char* binary;
        bool user_manager;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } cases[] = {
        {"/var/lib/vora/RAVODU.EXE",
         false,
         {"User=vora-license", "Group=vora-license", "ProtectSystem=strict",
          "ReadWritePaths=\"/var/lib/vora\"", "ProtectHome=yes", "NoNewPrivileges=yes",
          "PrivateTmp=yes", "PrivateDevices=yes", "SystemCallFilter=@system-service",
          "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6"},
         {}},
        {"/home/ann/vora dir/RAVODU.EXE",
         true,
         {"ReadWritePaths=\"/home/ann/vora dir\"", "ProtectSystem=strict", "PrivateUsers=yes"},
         {"User=vora-license", "ProtectHome=yes", "PrivateTmp=yes"}},
        // Under a home (the administrator's setting allows it) the service sees that folder
        // and no other home.
        {"/home/ann/vora/RAVODU.EXE",
         false,
         {"ProtectHome=tmpfs", "BindPaths=\"/home/ann/vora\"", "ReadWritePaths=\"/home/ann/vora\""},
         {"ProtectHome=yes", "ProtectHome=read-only"}},
        {"/opt/100%/RAVODU.EXE",
         false,
         {"ReadWritePaths=\"/opt/100%%\"", "WorkingDirectory=/opt/100%%"},
         {}},
        {"/opt/a${HOME}$b/RAVODU.EXE",
         false,
         {"ExecStart=:\"/opt/a${HOME}$b/RAVODU.EXE\"", "ReadWritePaths=\"/opt/a${HOME}$b\""},
         {}},
    };
    for (const Case& c : cases) {
        auto text = unit_file_text("VORA", c.binary, c.user_manager);
        ASSERT_TRUE(text) << c.binary;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(has_line(*text, line)) << c.binary << ": " << line << "\n" << *text;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(has_line(*text, line)) << c.binary << ": " << line;
    }
}

// A masked unit has no command line that systemd reports: the path is read from the file.
TEST(UnitFile, BinaryPathReadsBackFromTheFile) {
    // Writing doubles each '%' and reading halves them again: "/100%%/%" stands in the file as
    // "/100%%%%/%%". Without the exact reverse, a path would change on each rewrite.
    for (const char* path : {"/opt/vora/RAVODU.EXE", "/opt/a $b/-%n x", "/100%%/%", "/x"}) {
        auto text = unit_file_text("VORA", path, false);
        ASSERT_TRUE(text) << path;
        EXPECT_EQ(unit_file_binary_path(*text), path);
    }
    // A command without quotes, or one whose quote never closes, gives no path at all instead of a
    // part of one.
    EXPECT_FALSE(unit_file_binary_path("[Service]\nExecStart=/bin/true\n"));
    EXPECT_FALSE(unit_file_binary_path("[Service]\nExecStart=\"/bin/true"));
    EXPECT_EQ(unit_file_binary_path("[Service]\nExecStart=\"/opt/100%%/x\"\n"), "/opt/100%/x")
        << "as earlier versions wrote it";
}

TEST(UnitFile, ForeignFilesAreNotOurs) {
    // The mark counts only as the very first text and letter for letter. An empty file, a second
    // blank after '#' or the mark on the second line makes the file foreign.
    for (const char* text :
         {"", "[Unit]\nDescription=VORA License Manager\n",
          "#  Written by the VORA License Manager, which rewrites and removes it.\n",
          "[Unit]\n# Written by the VORA License Manager, which rewrites and "
          "removes it.\n"})
        EXPECT_FALSE(unit_file_is_ours(text)) << text;
}

TEST(UnitFile, EscapesWhatSystemdWouldInterpret) {
    auto text = unit_file_text("100% \"VORA\"", "/opt/a $b/-%n x", false);
    ASSERT_TRUE(text);
    // Quotes are kept in the description, which systemd takes as plain text, but '%' must be
    // doubled there too.
    EXPECT_NE(text->find("Description=100%% \"VORA\"\n"), std::string::npos);
    // ':': systemd expands no variables in the command, so '$' needs no escape there.
    EXPECT_NE(text->find("ExecStart=:\"/opt/a $b/-%%n x\"\n"), std::string::npos);
    // The folder is written without quotes and runs to the end of the line. A blank inside it is
    // kept, while one at its end would be lost, which is why unit_file_text refuses such a folder.
    EXPECT_NE(text->find("WorkingDirectory=/opt/a $b\n"), std::string::npos);
}

TEST(UnitFile, RefusesWhatCannotBeWrittenSafely) {
    const std::pair<const char*, const char*> cases[] = {
        {"VORA", "RAVODU.EXE"},                            // relative
        {"VORA", ""},                                      // empty
        {"VORA", "/opt/vora\nExecStartPre=/bin/evil"},     // a second line
        {"VORA\n[Service]\nExecStartPre=/bin/evil", "/x"}, // through the description
        {"VORA\\", "/x"},                                  // would continue the line
        {"VORA", "/opt/dir\\/x"},                          // systemd refuses backslashes
        {"VORA", "/opt/\"dir\"/x"},                        // and quotes
        {"VORA", "/opt/dir /x"},                           // trailing space of the directory
        {"---", "/x"},                                     // no unit name
    };
    for (auto [name, path] : cases) {
        // Cleared for each case, so that the EINVAL below comes from this call and not from the
        // one before.
        platform_set_errno(0);
        EXPECT_FALSE(unit_file_text(name, path, true)) << name << " " << path;
        EXPECT_EQ(platform_last_error().code, EINVAL);
    }
}

TEST(UnitState, MapsActiveStatesAndPendingJobs) {
    // The first field is the unit's active state, the second the type of the job systemd has
    // queued for it, empty for none. The job decides where the state alone would mislead:
    // "inactive" with "start" is already starting and "active" with "stop" is already stopping,
    // but "inactive" with "stop" has nothing left to stop.
    struct Case {
        const char* active;
        const char* job;
        uint32_t state;
    };
    const Case cases[] = {
        {"inactive", "", SERVICE_STOPPED},
        {"failed", "", SERVICE_STOPPED},
        {"inactive", "start", SERVICE_START_PENDING},
        {"failed", "restart", SERVICE_START_PENDING},
        {"inactive", "stop", SERVICE_STOPPED},
        {"activating", "start", SERVICE_START_PENDING},
        {"activating", "", SERVICE_START_PENDING},
        {"active", "", SERVICE_RUNNING},
        {"reloading", "reload", SERVICE_RUNNING},
        {"active", "stop", SERVICE_STOP_PENDING},
        {"deactivating", "stop", SERVICE_STOP_PENDING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unit_service_state(c.active, c.job), c.state) << c.active << " " << c.job;
    // An unknown state gives no value instead of a guessed one.
    EXPECT_FALSE(unit_service_state("exploding", ""));
}

TEST(UnitState, CheckpointGrowsThroughTheStartSequence) {
    // Windows services raise their checkpoint to show progress while pending, so only the order of
    // these numbers matters, not their values.
    EXPECT_LT(unit_checkpoint("dead"), unit_checkpoint("start-pre"));
    EXPECT_LT(unit_checkpoint("start-pre"), unit_checkpoint("start"));
    EXPECT_LT(unit_checkpoint("start"), unit_checkpoint("start-post"));
}

TEST(UnitState, WaitHintIsTheStartTimeOut) {
    // systemd counts in microseconds, the hint in milliseconds: 90,000,000 becomes 90000, and 1500
    // becomes 1 with the rest dropped. UINT64_MAX, systemd's "infinity", is capped at the largest
    // 32-bit value instead of being cut to its low bits.
    EXPECT_EQ(unit_wait_hint_ms(90'000'000), 90000u);
    EXPECT_EQ(unit_wait_hint_ms(1500), 1u);
    EXPECT_EQ(unit_wait_hint_ms(UINT64_MAX), UINT32_MAX);
}

TEST(UnitState, StartTypesFromUnitFileStates) {
    // Runtime variants count like the lasting ones. A state that is neither enabled, disabled nor
    // masked, even an empty one, maps to SERVICE_START_OTHER.
    const std::pair<const char*, uint32_t> cases[] = {
        {"enabled", SERVICE_AUTO_START},      {"enabled-runtime", SERVICE_AUTO_START},
        {"disabled", SERVICE_DEMAND_START},   {"masked", SERVICE_DISABLED},
        {"masked-runtime", SERVICE_DISABLED}, {"static", SERVICE_START_OTHER},
        {"linked", SERVICE_START_OTHER},      {"", SERVICE_START_OTHER},
    };
    for (auto [file_state, type] : cases)
        EXPECT_EQ(unit_start_type(file_state), type) << file_state;
}

} // namespace

#include "service/service_control.h"
#include "service/systemd_backend.h"

#include <cstdlib>
#include <unistd.h>

namespace {

// Restores VORA_SERVICE_MANAGER and XDG_DATA_HOME after a test changes them.
struct ManagerSetting : ::testing::Test {
    // No value means the variable was not set, which differs from set but empty, so restore
    // removes it in that case. The text is copied because a later setenv may overwrite what getenv
    // pointed to.
    std::optional<std::string> saved_manager;
    std::optional<std::string> saved_data;
    void SetUp() override {
        if (const char* v = getenv("VORA_SERVICE_MANAGER"))
            saved_manager = v;
        if (const char* v = getenv("XDG_DATA_HOME"))
            saved_data = v;
    }
    void TearDown() override {
        restore("VORA_SERVICE_MANAGER", saved_manager);
        restore("XDG_DATA_HOME", saved_data);
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
};

TEST_F(ManagerSetting, ChoosesTheManager) {
    setenv("VORA_SERVICE_MANAGER", "user", 1);
    EXPECT_EQ(service_use_user_manager(), true);
    setenv("VORA_SERVICE_MANAGER", "system", 1);
    EXPECT_EQ(service_use_user_manager(), false);
    unsetenv("VORA_SERVICE_MANAGER");
    EXPECT_EQ(service_use_user_manager(), false) << "the system manager, for everybody";
    // The spelling must match exactly. A capital letter and a trailing blank make the setting
    // invalid, reported as EINVAL, instead of quietly choosing the system manager.
    setenv("VORA_SERVICE_MANAGER", "User ", 1);
    EXPECT_FALSE(service_use_user_manager());
    EXPECT_EQ(platform_last_error().code, EINVAL);
}

TEST_F(ManagerSetting, ConsolesShowTheServiceOfThisManager) {
    const std::string unit = "vora-license-manager.service";
    const std::pair<const char*, std::string> cases[] = {
        {"user", "--user " + unit}, {"system", "--system " + unit}, {"", "--system " + unit}};
    // The empty setting counts like an unset one and selects the system manager.
    for (const auto& [setting, params] : cases) {
        setenv("VORA_SERVICE_MANAGER", setting, 1);
        EXPECT_EQ(ServiceConsoleParams("VORA License Manager"), params) << setting;
    }
}

TEST_F(ManagerSetting, UnitFilesLiveOutsideTheAdministratorsFolders) {
    // The system folder is fixed, while the user's follows XDG_DATA_HOME, with "/systemd/user"
    // added to it.
    EXPECT_EQ(service_unit_dir(false), "/usr/local/lib/systemd/system");
    setenv("XDG_DATA_HOME", "/home/x/data", 1);
    EXPECT_EQ(service_unit_dir(true), "/home/x/data/systemd/user");
}

} // namespace
