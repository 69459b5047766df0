// `cmake --install` into a private DESTDIR: the files land where the package and the desktop
// look for them, and the installed programs run from there. Runs without a display (see
// CMakeLists.txt), which is how --help and --version must work.
#include "build_info.h"
#include "platform/run_program.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A status of -1 means that no run has filled it in.
struct RunResult {
    int status = -1;
    std::string output; // standard output and standard error
};

// Runs a program to its end and folds the result into one status. A program that could not be
// started gives 127, the shell's code for a command not found, so a check for status 0 covers that
// failure too. An empty destdir adds nothing to the environment.
RunResult run(const std::vector<std::string>& args, const std::string& destdir = "") {
    ProgramRun program;
    program.argv = args;
    if (!destdir.empty())
        program.env = {"DESTDIR=" + destdir};
    ProgramResult result = platform_run_program(program);
    return RunResult{result.started ? result.exit_status : 127, result.output};
}

// The tests share one installed tree, made before the first and removed after the last, so a test
// must only read it.
class InstalledTree : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        destdir = MakeTempFolder("vora-install").string();
        // DESTDIR is put in front of the prefix, so the files land in destdir/usr while the
        // install still believes in /usr. That is why the policy can name a path under /usr/lib
        // and yet be read from the private folder.
        RunResult r = run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", "/usr"}, destdir);
        ASSERT_EQ(r.status, 0) << r.output;
        // The closing slash lets the tests append a relative path as plain text: usr +
        // "bin/voralic".
        usr = destdir + "/usr/";
    }
    static void TearDownTestSuite() { fs::remove_all(destdir); }
    static inline std::string destdir;
    static inline std::string usr;
};

// What must stand at a path: an executable regular file, a regular file, or a symbolic link.
enum class Kind { Program, File, Link };

TEST_F(InstalledTree, EachFileIsInItsPlace) {
    struct Case {
        const char* path;
        Kind kind;
    };
    std::vector<Case> cases = {
        {"lib/vora-license-manager/voralic", Kind::Program},
        {"bin/voralic", Kind::Link},
        {"bin/vora-pack", Kind::Program},
        {"lib/vora-license-manager/RAVODU.EXE", Kind::Program},
        {"lib/vora-license-manager/vora-service-helper", Kind::Program},
        {"share/polkit-1/actions/com.vora.license-manager.policy", Kind::File},
        {"share/man/man1/voralic.1.gz", Kind::File},
        {"share/man/man1/RAVODU.EXE.1.gz", Kind::File},
        {"share/man/man1/vora-pack.1.gz", Kind::File},
        {"share/doc/vora-license-manager/examples/server_data", Kind::File},
        {"share/doc/vora-license-manager/copyright", Kind::File},
        {"share/doc/vora-license-manager/changelog.gz", Kind::File},
        {"bin/vora_license_exporter", Kind::Program},
        {"share/man/man1/vora_license_exporter.1.gz", Kind::File},
        {"lib/systemd/system/vora-license-exporter.service", Kind::File},
        {"share/doc/vora-license-manager/examples/exporter/prometheus.yml", Kind::File},
        {"share/doc/vora-license-manager/examples/exporter/vora-alerts.yml", Kind::File},
        {"share/doc/vora-license-manager/examples/exporter/vora-alerts-test.yml", Kind::File},
        {"share/doc/vora-license-manager/examples/exporter/grafana-dashboard.json", Kind::File},
    };
#ifdef VORA_WITH_PROGRAM
    // These are installed only when the graphical program is built, so a build without it must not
    // expect them.
    std::vector<Case> program = {
        {"lib/vora-license-manager/vora-license-info", Kind::Program},
        {"bin/vora-license-info", Kind::Link},
        {"share/applications/vora-license-info.desktop", Kind::File},
        {"share/icons/hicolor/scalable/apps/vora-license-info.svg", Kind::File},
        {"share/icons/hicolor/16x16/apps/vora-license-info.png", Kind::File},
        {"share/icons/hicolor/256x256/apps/vora-license-info.png", Kind::File},
        {"share/man/man1/vora-license-info.1.gz", Kind::File},
    };
    cases.insert(cases.end(), program.begin(), program.end());
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fs::path p = usr + c.path;
        switch (c.kind) {
        case Kind::Program:
            // symlink_status does not follow a link, so a link standing where the real file
            // belongs fails here, even if it leads to a good file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p)));
            // access checks the execute permission for the user who runs the test.
            EXPECT_EQ(access(p.c_str(), X_OK), 0);
            break;
        case Kind::File:
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p)));
            break;
        case Kind::Link:
            // Only the link itself is checked here; where it leads is the matter of the next test.
            EXPECT_TRUE(fs::is_symlink(p));
            break;
        }
    }
}

// The program and voralic run the RAVODU.EXE and the privileged helper beside their own,
// link-resolved, executable (an administrator who is not root changes the service only through
// the helper); the links must be relative so the tree works wherever it is unpacked.
TEST_F(InstalledTree, LinksOnPathLeadBesideRavoduAndTheHelper) {
    std::vector<std::string> programs = {"voralic"};
#ifdef VORA_WITH_PROGRAM
    programs.push_back("vora-license-info");
#endif
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        fs::path link = usr + "bin/" + program;
        ASSERT_TRUE(fs::is_symlink(link));
        // The text of the link is compared, not its target: from usr/bin,
        // "../lib/vora-license-manager/voralic" climbs to usr and goes down into lib. An absolute
        // /usr/lib link would miss the private folder.
        EXPECT_EQ(fs::read_symlink(link), "../lib/vora-license-manager/" + program);
        // canonical resolves every link and throws when the target does not exist, so a dangling
        // link fails the test here.
        fs::path target = fs::canonical(link);
        EXPECT_EQ(target, fs::canonical(usr + "lib/vora-license-manager/" + program));
        // The neighbours are looked up from the resolved target, the way the programs find them;
        // beside the link in bin they would not be found.
        EXPECT_TRUE(fs::exists(target.parent_path() / "RAVODU.EXE"));
        EXPECT_TRUE(fs::exists(target.parent_path() / "vora-service-helper"));
    }
}

#ifdef VORA_WITH_PROGRAM

// pkexec runs the helper under our action only when the action names its installed path.
TEST_F(InstalledTree, PolkitActionNamesTheInstalledHelper) {
    std::ifstream in(usr + "share/polkit-1/actions/com.vora.license-manager.policy");
    std::string policy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The path is the final one under /usr, without the DESTDIR, because the installed policy must
    // hold no trace of the staging folder.
    EXPECT_NE(policy.find("<annotate key=\"org.freedesktop.policykit.exec.path\">/usr/lib/"
                          "vora-license-manager/vora-service-helper</annotate>"),
              std::string::npos)
        << policy;
    // Each change asks: no kept authorization, and none of systemd's actions implied.
    EXPECT_NE(policy.find("<allow_active>auth_admin</allow_active>"), std::string::npos);
    // Searched for in the whole text, so a value such as auth_admin_keep is caught in whichever
    // element it stands.
    EXPECT_EQ(policy.find("_keep"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("org.freedesktop.policykit.imply"), std::string::npos) << policy;
}

TEST_F(InstalledTree, DesktopEntryIsValid) {
    // The path of the validator comes from the build and is empty when it was not found; the test
    // is then skipped, not failed.
    if (std::string(DESKTOP_FILE_VALIDATE).empty())
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps)";
    RunResult r =
        run({DESKTOP_FILE_VALIDATE, usr + "share/applications/vora-license-info.desktop"});
    EXPECT_EQ(r.status, 0) << r.output;
    // The validator can print warnings and still exit with 0, so its silence is required as well.
    EXPECT_EQ(r.output, "");
}
#endif

TEST_F(InstalledTree, ProgramsAnswerHelpAndVersionWithoutDisplay) {
    // With a display set, a program that opens it too early would pass unnoticed, so the test
    // stops here.
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "the test must run without a display";
    struct Case {
        const char* path;
        const char* name;
    };
    std::vector<Case> cases = {
        {"bin/voralic", "voralic"},
        {"bin/vora-pack", "vora-pack"},
        {"lib/vora-license-manager/RAVODU.EXE", "RAVODU.EXE"},
#ifdef VORA_WITH_PROGRAM
        {"bin/vora-license-info", "vora-license-info"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RunResult version = run({usr + c.path, "--version"});
        EXPECT_EQ(version.status, 0);
        // The whole output is compared, and it includes standard error, so a stray warning beside
        // the version line fails too.
        EXPECT_EQ(version.output,
                  std::string(c.name) + " " + kBuildVersion + " (" + kBuildDate + ")\n");
        RunResult help = run({usr + c.path, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.output.starts_with("Usage: ")) << help.output;
    }
}

// A roff mistake shows only when someone reads the page; man reports it as a warning.
TEST_F(InstalledTree, ManPagesFormatWithoutWarnings) {
    int pages = 0;
    for (const auto& e : fs::directory_iterator(usr + "share/man/man1")) {
        SCOPED_TRACE(e.path().string());
        ++pages;
        // The order of the redirections matters: standard error first joins the captured output,
        // then the formatted page alone is dropped. The other way round both would be lost and the
        // test would pass on anything. The second "sh" fills $0, so the path arrives as $1 and is
        // not parsed as shell text.
        RunResult r = run({"sh", "-c", "man --warnings -l \"$1\" 2>&1 >/dev/null", "sh", e.path()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "");
    }
    // Without a lower bound, an empty folder would pass, as the loop would have nothing to check.
    EXPECT_GE(pages, 3);
}

// The pages' headers are filled in by the build, from the same values as the programs' --version.
TEST_F(InstalledTree, ManPageHeadersCarryTheBuildsVersionAndDate) {
    // For a date D and a version V this is the text 1 "D" "VORA License Manager V" with a space at
    // each end. The page's name stands before it and may differ from page to page.
    const std::string expected =
        std::string(" 1 \"") + kBuildDate + "\" \"VORA License Manager " + kBuildVersion + "\" ";
    for (const auto& e : fs::directory_iterator(usr + "share/man/man1")) {
        SCOPED_TRACE(e.path().string());
        // Only the first line is unpacked for the check, so the .TH header must be the very first
        // line, with no comment above it.
        RunResult r = run({"sh", "-c", "gzip -dc \"$1\" | head -n 1", "sh", e.path()});
        EXPECT_TRUE(r.output.starts_with(".TH ")) << r.output;
        EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
    }
}

} // namespace
