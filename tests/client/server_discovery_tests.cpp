/*
 * Checks how license servers are found, through server_data files and the VORA_ variables, and how
 * directives in a VORA_FILE become those variables. The suites share one fixture, which gives a
 * test its own folder tree and clears the environment first. A typical test writes files under
 * that folder, sets variables that point at them, calls the function and compares the list or the
 * environment that results. Environment, current directory and shared server list belong to the
 * whole process, so each test has to leave them clean for the next one.
 */
#include "client/server_discovery.h"
#include "client/server_spec.h"
#include "client/vora_file.h"
#include "platform/self_path.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Cleared before and after each test. A variable that a test sets but that is not listed here
// would leak into the tests that run later in the same process.
const char* const kVariables[] = {"VORA_LICENSE_SERVER", "VORA_LICENSE_SERVER_PORT", "VORA_FILE",
                                  "VORA_SECURITY_DIR"};

// A private directory, the current directory inside it, and none of our variables set.
class DiscoveryFixture : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = MakeTempFolder("vora-discovery");
        old_cwd_ = fs::current_path();
        // The current directory is a subfolder, so a server_data written straight into dir_ is not
        // found by a search of the current directory; only cwd/server_data is.
        fs::create_directory(dir_ / "cwd");
        fs::current_path(dir_ / "cwd");
        for (const char* name : kVariables)
            unsetenv(name);
    }
    void TearDown() override {
        for (const char* name : kVariables)
            unsetenv(name);
        // Step out of the folder before deleting it. Otherwise the process would stand in a
        // removed directory and current_path() in the next SetUp would fail.
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
        free_server_list(&shared_server_list());
    }

    // Creates missing parent folders and replaces an earlier file of that name. Binary mode keeps
    // \r\n exactly as the test spells it, and the temporary stream closes at the end of its
    // statement, so the text is on disk before the path is returned.
    fs::path write(const fs::path& relative, const std::string& text) {
        fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path dir_;
    fs::path old_cwd_;
};

// Turns a failed discovery into the text NULL, so that it shows as a mismatch instead of a null
// dereference. With the port variable unset, an entry without a port reads as the bare host.
std::string first_entry(const ServerList* list) {
    return list == nullptr ? "NULL" : server_entry_text(&list->entries[0]);
}

using ServerData = DiscoveryFixture;

struct ServerDataCase {
    const char* text;
    const char* entry; // NULL: invalid
};

// HOST and HOST1 both name the first member, and the order of lines does not matter: HOST3, HOST2,
// HOST still gives (a b c). A port is read up to its first non-digit, so 5x is 5. One bad pairing
// spoils the whole file, as with PORT2 beside a good HOST1.
TEST_F(ServerData, LinesAndValidity) {
    const ServerDataCase cases[] = {
        {"HOST: thor\n", "thor"},
        {"\t\tHOST:\tthor\r\n", "thor"},
        {"  HOST1: a  \nPORT1: 2000\n", "2000@a  "}, // trailing blanks kept
        {"HOST:a\r\nPORT:7\r", "7@a"},
        {"HOST1: a\nHOST2: b\nPORT2: 5x\n", "(a 5@b)"},
        {"HOST3: c\nHOST2: b\nHOST: a\n", "(a b c)"},
        {"HOST: old\nHOST: new\n", "new"}, // a later line replaces
        {"# comment\nVENDOR acme\nHOST: a\n", "a"},
        {"HOST1: a\nPORT2: 2000\n", nullptr}, // port but no host
        {"HOST2: b\n", nullptr},              // member 1 has no host
        {"PORT: 2000\n", nullptr},
        {"host: a\n", nullptr}, // keys are upper case only
        {"HOST4: a\n", nullptr},
        {"HOSTS: a\n", nullptr},
        {"", nullptr},
    };
    for (const ServerDataCase& c : cases) {
        fs::path path = write("server_data", c.text);
        ServerEntry entry;
        bool ok = read_server_data(path.string(), entry);
        EXPECT_EQ(ok, c.entry != nullptr) << c.text;
        if (ok && c.entry != nullptr) {
            EXPECT_STREQ(server_entry_text(&entry), c.entry) << c.text;
        } else {
            // A refused file must leave no half-read members behind, even where a valid HOST1 line
            // came before the fault.
            EXPECT_EQ(entry.member_count, 0) << c.text;
        }
    }
    ServerEntry entry;
    EXPECT_FALSE(read_server_data((dir_ / "missing").string(), entry));
}

// Lines are taken in pieces of at most 127 characters. The first line has 206, so its host keeps
// 127 - 6 = 121 of the 200 letters, and the other 79 form a piece without a key. The blank HOST2
// line is split too, and neither of its pieces stops the later HOST2: b from setting the second
// member.
TEST_F(ServerData, LongLinesAreReadInPieces) {
    std::string value(200, 'v');
    fs::path path = write("server_data",
                          "HOST: " + value + "\nHOST2:" + std::string(130, ' ') + "\nHOST2: b\n");
    ServerEntry entry;
    ASSERT_TRUE(read_server_data(path.string(), entry));
    ASSERT_EQ(entry.member_count, 2);
    EXPECT_EQ(entry.members[0].host, value.substr(0, 127 - 6));
    EXPECT_EQ(entry.members[1].host, "b");
}

using Discovery = DiscoveryFixture;

TEST_F(Discovery, LocationsInSearchOrder) {
    setenv("VORA_SECURITY_DIR", "/sec/", 1);
    std::string exe = platform_executable_path();
    // Keeps the final slash, so the file name can be appended directly.
    std::string exe_dir = exe.substr(0, exe.rfind('/') + 1);
    EXPECT_EQ(server_data_locations(true, true),
              (std::vector<std::string>{"/sec/server_data", exe_dir + "server_data", "server_data",
                                        "/usr/local/vora/server_data"}));
    // The directory may be given with or without its final slash; both forms yield
    // /sec/server_data. With both arguments false, the executable's directory and the current
    // directory drop out.
    setenv("VORA_SECURITY_DIR", "/sec", 1);
    EXPECT_EQ(server_data_locations(false, false),
              (std::vector<std::string>{"/sec/server_data", "/usr/local/vora/server_data"}));
}

TEST_F(Discovery, FilesBeforeTheVariable) {
    // The system file is part of the search and lies outside the fixture's folder. A valid one
    // would be found before the variable and change the results below.
    if (fs::exists("/usr/local/vora/server_data"))
        GTEST_SKIP() << "this machine has a system server_data";
    setenv("VORA_LICENSE_SERVER", "envhost 2000@other", 1);
    write("cwd/server_data", "HOST: incwd\n");
    write("sec/server_data", "HOST1: a\nPORT2: 2000\n"); // invalid: the search goes on
    setenv("VORA_SECURITY_DIR", (dir_ / "sec").c_str(), 1);

    // Without DISCOVER_CWD the good file in cwd is not looked at, and the one in sec is invalid,
    // so the search falls through to the variable and its two servers.
    EXPECT_EQ(first_entry(discover_servers(nullptr, DISCOVER_FILES | DISCOVER_ENV)), "envhost");
    EXPECT_EQ(server_list_count(&shared_server_list()), 2);

    ServerList* list = discover_servers(nullptr, DISCOVER_FILES | DISCOVER_ENV | DISCOVER_CWD);
    EXPECT_EQ(first_entry(list), "incwd") << "a valid file hides the variable";
    EXPECT_EQ(server_list_count(list), 1);

    // Replaces the invalid file with a valid one. The security directory comes before the current
    // directory, so insec now beats incwd.
    write("sec/server_data", "HOST: insec\n");
    EXPECT_EQ(first_entry(discover_servers(nullptr, DISCOVER_FILES | DISCOVER_CWD)), "insec");
}

TEST_F(Discovery, FlagsChooseTheSources) {
    if (fs::exists("/usr/local/vora/server_data"))
        GTEST_SKIP() << "this machine has a system server_data";
    write("cwd/server_data", "HOST: incwd\n");
    setenv("VORA_LICENSE_SERVER", "envhost", 1);
    // DISCOVER_CWD only widens a file search. Without DISCOVER_FILES it finds nothing, and next to
    // DISCOVER_ENV it leaves the variable as the sole source.
    EXPECT_EQ(discover_servers(nullptr, DISCOVER_CWD), nullptr);
    EXPECT_EQ(discover_servers(nullptr, 0), nullptr);
    EXPECT_EQ(first_entry(discover_servers(nullptr, DISCOVER_ENV | DISCOVER_CWD)), "envhost");
    EXPECT_EQ(discover_servers(nullptr, DISCOVER_FILES), nullptr) << "no CWD flag";
    unsetenv("VORA_LICENSE_SERVER");
    EXPECT_EQ(discover_servers(nullptr, DISCOVER_ENV), nullptr);
    // A variable that parses to no entry ends like an unset one, with a null list.
    setenv("VORA_LICENSE_SERVER", "(unclosed", 1);
    EXPECT_EQ(discover_servers(nullptr, DISCOVER_ENV), nullptr);
}

using VoraFile = DiscoveryFixture;

// Keys must be all upper or all lower case, so the mixed one is skipped, and a blank value does
// not count as the first. The value loses its leading blanks and line end but keeps its trailing
// blanks. The port spellings count as one kind, so 2000 wins over the later 3000.
TEST_F(VoraFile, FirstDirectiveOfEachKindWins) {
    fs::path file = write("VORA_FILE", "# servers\n"
                                       "#License_Server: mixed\n"
                                       "#LICENSE_SERVER:\t \n"
                                       "#LICENSE_SERVER: \tfirst:second  \r\n"
                                       "#license_server: later\n"
                                       "#license_server_port: 2000\n"
                                       "#LICENSE_PORT: 3000\n");
    setenv("VORA_FILE", file.c_str(), 1);
    apply_vora_file();
    EXPECT_STREQ(std::getenv("VORA_LICENSE_SERVER"), "first:second  ");
    EXPECT_STREQ(std::getenv("VORA_LICENSE_SERVER_PORT"), "2000");
}

TEST_F(VoraFile, LowerCaseKeysAndEachPortSpelling) {
    const char* const port_lines[] = {"#LICENSE_PORT: 1", "#license_port: 1",
                                      "#LICENSE_SERVER_PORT: 1", "#license_server_port: 1"};
    for (const char* line : port_lines) {
        fs::path file = write("VORA_FILE", std::string("#license_server: low\n") + line + "\n");
        setenv("VORA_FILE", file.c_str(), 1);
        // Values from the previous round would block the file, and the checks would then pass
        // without the new spelling being read.
        unsetenv("VORA_LICENSE_SERVER");
        unsetenv("VORA_LICENSE_SERVER_PORT");
        apply_vora_file();
        EXPECT_STREQ(std::getenv("VORA_LICENSE_SERVER"), "low") << line;
        EXPECT_STREQ(std::getenv("VORA_LICENSE_SERVER_PORT"), "1") << line;
    }
}

TEST_F(VoraFile, VariableSetBeforeStartUpChangesNothing) {
    fs::path file = write("VORA_FILE", "#LICENSE_SERVER: fromfile\n#LICENSE_PORT: 2000\n");
    setenv("VORA_FILE", file.c_str(), 1);
    setenv("VORA_LICENSE_SERVER", "before", 1);
    apply_vora_file();
    EXPECT_STREQ(std::getenv("VORA_LICENSE_SERVER"), "before");
    EXPECT_EQ(std::getenv("VORA_LICENSE_SERVER_PORT"), nullptr) << "not even the port";

    // The two variables are not treated alike: a server set beforehand blocks the whole file,
    // while a port set beforehand keeps only itself.
    unsetenv("VORA_LICENSE_SERVER");
    setenv("VORA_LICENSE_SERVER_PORT", "9", 1);
    apply_vora_file();
    EXPECT_STREQ(std::getenv("VORA_LICENSE_SERVER"), "fromfile");
    EXPECT_STREQ(std::getenv("VORA_LICENSE_SERVER_PORT"), "9");
}

TEST_F(VoraFile, LongLinesAreReadInPieces) {
    // The piece after the first 1023 characters is a line of its own, so it counts.
    fs::path file = write("VORA_FILE", std::string(1023, '#') + "#LICENSE_SERVER: piece\n");
    setenv("VORA_FILE", file.c_str(), 1);
    apply_vora_file();
    EXPECT_STREQ(std::getenv("VORA_LICENSE_SERVER"), "piece");
}

TEST_F(VoraFile, MissingFileLeavesTheEnvironment) {
    setenv("VORA_FILE", (dir_ / "missing").c_str(), 1);
    apply_vora_file();
    EXPECT_EQ(std::getenv("VORA_LICENSE_SERVER"), nullptr);
}

TEST_F(VoraFile, FoundInTheSystemDirectory) {
    fs::path file = write("etc/VORA_FILE", "");
    EXPECT_EQ(find_vora_file((dir_ / "etc").string(), "/nowhere/bin/prog"), file.string());
    // A successful search also records the path in VORA_FILE, where apply_vora_file picks it up.
    EXPECT_EQ(std::getenv("VORA_FILE"), file.string());

    // VORA_FILE set wins over every search.
    setenv("VORA_FILE", "/named/file", 1);
    // The named path is returned as it stands, though this test never creates it and etc/VORA_FILE
    // does exist.
    EXPECT_EQ(find_vora_file((dir_ / "etc").string(), "/nowhere/bin/prog"), "/named/file");
}

TEST_F(VoraFile, FoundBesideTheExecutableOrAboveItsProgramDirectory) {
    // This folder is never created here, so the system directory yields nothing and the
    // executable's path decides.
    std::string empty_etc = (dir_ / "etc").string() + "/";
    fs::path beside = write("a/bin/VORA_FILE", "");
    EXPECT_EQ(find_vora_file(empty_etc, (dir_ / "a/bin/manager").string()), beside.string());
    // The search above recorded its result, which would otherwise win over the next search.
    unsetenv("VORA_FILE");

    fs::path above = write("b/VORA_FILE", "");
    // The program directory is matched without regard to case and need not exist; only the file
    // beside it must.
    EXPECT_EQ(find_vora_file(empty_etc, (dir_ / "b/PrOgRaM/manager").string()), above.string());
    EXPECT_EQ(std::getenv("VORA_FILE"), above.string());
    unsetenv("VORA_FILE");

    write("c/VORA_FILE", "");
    // The whole directory name has to match, so programs does not count and the file above it is
    // ignored. A path with no directory part finds nothing either.
    EXPECT_EQ(find_vora_file(empty_etc, (dir_ / "c/programs/manager").string()), "");
    EXPECT_EQ(find_vora_file(empty_etc, "manager"), "");
    EXPECT_EQ(find_vora_file(empty_etc, ""), "");
    EXPECT_EQ(std::getenv("VORA_FILE"), nullptr) << "nothing found, nothing recorded";
}

} // namespace
