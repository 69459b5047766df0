// The usage errors of voralic's service, install and upgrade commands: each is refused before
// anything is done, with exit code 2 and the reason, and the help names the commands and codes.
#include "voralic_run.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Lines = std::vector<std::string>;

// Holds one test's temporary folder, made before the test body and removed by the destructor even
// when an expectation has failed. The folder is also where voralic starts, so a relative argument
// such as "x" means dir / "x".
struct VoralicChangeUsage : ::testing::Test {
    std::filesystem::path dir = MakeTempFolder("voralic-usage-");
    ~VoralicChangeUsage() override { std::filesystem::remove_all(dir); }
    VoralicRun run(const Lines& args) { return run_voralic(args, dir.string(), {}); }
};

} // namespace

TEST_F(VoralicChangeUsage, BadCommandLinesChangeNothing) {
    // Nothing is put at this path. Opening it would end in the payload error with exit code 12, so
    // a status of 2 shows that the command line was refused first.
    const std::string setup = (dir / "setup").string();
    // Options stand both before and after the command word, since either order must reach the same
    // checks. An empty value, as in "--payload=", counts as a missing one.
    const std::pair<Lines, const char*> cases[] = {
        {{"service"}, "service needs one of status, log, install, uninstall, start, stop"},
        {{"service", "restart"},
         "service needs one of status, log, install, uninstall, start, stop"},
        {{"service", "start", "now"},
         "service needs one of status, log, install, uninstall, start, stop"},
        {{"service", "start", "--force"}, "unknown option --force"},
        {{"service", "stop", "--server", "localhost"}, "service takes no --server"},
        {{"service", "status", "--payload", setup}, "service takes no --payload"},
        {{"install", (dir / "x").string()}, "install needs --payload SETUP"},
        {{"--payload", setup, "install"}, "install needs one DIR"},
        {{"--payload", setup, "install", "a", "b"}, "install needs one DIR"},
        {{"install", "x", "--payload"}, "--payload needs the installer SETUP"},
        {{"--payload=", "install", "x"}, "--payload needs the installer SETUP"},
        {{"--payload", setup, "install", "x", "--restart"}, "install takes no --restart"},
        {{"--payload", setup, "upgrade", "--copy-license"},
         "upgrade takes no --copy-license or --reregister"},
        {{"--payload", setup, "upgrade", "x"}, "upgrade takes no arguments"},
        {{"upgrade"}, "upgrade needs --payload SETUP"},
        {{"--payload", setup, "info"}, "info takes no --payload"},
        {{"jobs", "--restart"}, "jobs takes no --restart"},
    };
    for (const auto& [args, why] : cases) {
        VoralicRun r = run(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        // Standard error is compared whole, so a second message or a lost hint fails too.
        EXPECT_EQ(r.err, std::string("USAGE ERROR\n") + why + "\nTry 'voralic --help'.\n")
            << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
    }
    // The cases name this folder both in full and as plain "x", and both come to the same path.
    EXPECT_FALSE(std::filesystem::exists(dir / "x")) << "nothing was installed";
}

TEST_F(VoralicChangeUsage, HelpNamesTheCommandsAndTheirExitCodes) {
    VoralicRun r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    // The spaces around the exit codes keep a longer number, such as 110, from matching.
    for (const char* part : {"service ACTION", "install DIR", "upgrade", "--payload SETUP", " 10  ",
                             " 11  ", " 12  ", " 13  "})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    for (const char* command : {"service", "install", "upgrade"}) {
        r = run({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        // The command is a C string; wrapping it in std::string compares its characters, not
        // addresses. The installer commands show the payload first, as in "voralic --payload SETUP
        // upgrade".
        EXPECT_NE(
            r.out.find(std::string("voralic ") + (command == std::string("service")
                                                      ? "service"
                                                      : "--payload SETUP " + std::string(command))),
            std::string::npos)
            << r.out;
    }
}
