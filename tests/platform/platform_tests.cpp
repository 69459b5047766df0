/*
 * Checks the last error, the program's own path, the choice of a private temporary folder and the
 * user name. The temporary folder tests steer the choice through XDG_RUNTIME_DIR and TMPDIR, which
 * the fixture sets for each test: a private runtime folder is taken first, then a folder of our
 * own under TMPDIR.
 */
#include "platform/last_error.h"
#include "platform/self_path.h"
#include "platform/temp_dir.h"
#include "platform/user_name.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Points TMPDIR at a fresh private folder and XDG_RUNTIME_DIR away for one test.
struct TempEnv : ::testing::Test {
    fs::path root;
    std::string saved_runtime;
    // Tells an unset variable from an empty one, so that TearDown does not create it.
    bool had_runtime = false;

    void SetUp() override {
        root = MakeTempFolder("vora-platform");
        if (const char* r = getenv("XDG_RUNTIME_DIR")) {
            had_runtime = true;
            saved_runtime = r;
        }
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", root.c_str(), 1);
    }
    void TearDown() override {
        if (had_runtime)
            setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
        unsetenv("TMPDIR");
        // Full owner rights are needed to list and delete what is inside.
        fs::permissions(root, fs::perms::owner_all);
        fs::remove_all(root);
    }
};

} // namespace

TEST(LastError, IsPerThreadAndWorded) {
    platform_set_errno(ENOENT);
    // The new thread starts with no error, although this one has just set ENOENT.
    std::thread([] { EXPECT_EQ(platform_last_error().code, 0); }).join();
    EXPECT_EQ(platform_last_error().code, ENOENT);
    EXPECT_EQ(platform_last_error_text(), "No such file or directory");
    // A text given with the code takes the place of the system's wording.
    platform_set_error(5, "Unit vora.service not found.");
    EXPECT_EQ(platform_last_error_text(), "Unit vora.service not found.");
    EXPECT_EQ(platform_error_text(0), "NO ERROR");
}

TEST(SelfPath, NamesThisTestProgram) {
    std::string path = platform_executable_path();
    EXPECT_EQ(fs::path(path).filename(), "platform_tests");
    EXPECT_EQ(platform_system_dir(), "/etc/");
}

TEST_F(TempEnv, RuntimeDirWhenPrivate) {
    fs::create_directory(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    EXPECT_EQ(platform_temp_dir(), (root / "run").string() + "/");
}

TEST_F(TempEnv, OwnDirectoryUnderTmpdirWhenRuntimeDirIsShared) {
    fs::create_directory(root / "run");
    // Open to everyone, the runtime folder is passed over and the fallback is used.
    fs::permissions(root / "run", fs::perms::all);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    std::string dir = platform_temp_dir();
    std::string expected = root.string() + "/vora-" + std::to_string(geteuid()) + "/";
    ASSERT_EQ(dir, expected);
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // Only the owner may enter, whatever the umask.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(platform_temp_dir(), expected) << "a second call reuses it";
}

TEST_F(TempEnv, RefusesADirectoryOthersCanEnter) {
    // Takes the very name the function would choose, with the user's id in it, before the function
    // can create it.
    fs::path planted = root / ("vora-" + std::to_string(geteuid()));
    fs::create_directory(planted);
    fs::permissions(planted, fs::perms::all);
    EXPECT_EQ(platform_temp_dir(), "");
    EXPECT_EQ(platform_last_error().code, EACCES);
}

TEST_F(TempEnv, RefusesASymbolicLink) {
    fs::create_directory(root / "elsewhere");
    // The target is private, so the refusal can only be due to the link.
    fs::permissions(root / "elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(root / "elsewhere", root / ("vora-" + std::to_string(geteuid())));
    EXPECT_EQ(platform_temp_dir(), "");
}

TEST(UserName, MatchesTheEffectiveUser) {
    std::string name = platform_user_name();
    EXPECT_FALSE(name.empty());
    if (geteuid() == 0) {
        EXPECT_EQ(name, "root");
    }
}
