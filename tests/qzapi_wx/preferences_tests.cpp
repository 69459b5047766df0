#include "qzapi_wx/src/preferences.h"

#include "tests/support/gui/gui_harness.h"

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <filesystem>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A store of its own in a file of this test, and the working directory put back afterwards.
class Preferences : public testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::path(qzTestHome()) / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
        cwd_ = wxGetCwd();
        previous_ = wxConfigBase::Get(false);
        store_ = std::make_unique<wxFileConfig>("", "", (dir_ / "store.conf").string(), "",
                                                wxCONFIG_USE_LOCAL_FILE);
    }
    void TearDown() override {
        wxConfigBase::Set(previous_);
        wxSetWorkingDirectory(cwd_);
    }

    int entryCount(const char* group) {
        store_->SetPath(wxString("/VerURA/") + group);
        const int n = static_cast<int>(store_->GetNumberOfEntries());
        store_->SetPath("/VerURA");
        return n;
    }
    wxString readString(const char* path) { return store_->Read(path, "<missing>"); }

    fs::path dir_;
    wxString cwd_;
    wxConfigBase* previous_ = nullptr;
    std::unique_ptr<wxFileConfig> store_;
};

TEST_F(Preferences, FirstStartWritesEveryGroupAndEntry) {
    qzInitPreferences(store_.get());
    const std::map<std::string, int> expected = {{"FilePathes", 4}, {"DnDAcceptList", 1},
                                                 {"APIConfig", 1},  {"PrintOpts", 16},
                                                 {"AppFonts", 5},   {"SysMisc", 2}};
    for (const auto& [group, count] : expected)
        EXPECT_EQ(count, entryCount(group.c_str())) << group;
    EXPECT_EQ(wxConfigBase::Get(false), store_.get());
    EXPECT_EQ("/VerURA", store_->GetPath());
    EXPECT_EQ(wxGetCwd(), readString("/VerURA/FilePathes/OpenFrom"));
    EXPECT_EQ(wxStandardPaths::Get().GetDocumentsDir(),
              readString("/VerURA/FilePathes/WorkingDirectory"));
    EXPECT_EQ("UseMS", readString("/VerURA/APIConfig/Textout"));
    EXPECT_EQ(1, store_->ReadLong("/VerURA/PrintOpts/HD", -1));
    EXPECT_EQ(300, store_->ReadLong("/VerURA/PrintOpts/Resolution", -1));
    EXPECT_DOUBLE_EQ(8.5, store_->ReadDouble("/VerURA/PrintOpts/PaperWidth", -1));
    EXPECT_EQ(10, store_->ReadLong("/VerURA/AppFonts/PointSize", -1));
    EXPECT_EQ(0, store_->ReadLong("/VerURA/SysMisc/ClockOn", -1));
}

TEST_F(Preferences, WorkingDirectoryInAWritableDirectoryBecomesIt) {
    store_->Write("/VerURA/FilePathes/WorkingDirectory", "/somewhere/else");
    ASSERT_TRUE(wxSetWorkingDirectory(dir_.string()));
    qzInitPreferences(store_.get());
    EXPECT_EQ(wxString(dir_.string()), readString("/VerURA/FilePathes/WorkingDirectory"));
    EXPECT_EQ(wxString(dir_.string()), wxGetCwd());
}

// Root may write into any directory with a mode of 0555, but nobody writes into /proc/sys.
fs::path readOnlyDirectory(const fs::path& scratch) {
    if (geteuid() == 0)
        return "/proc/sys";
    const fs::path dir = scratch / "read-only";
    fs::create_directories(dir);
    chmod(dir.c_str(), 0555);
    return dir;
}

TEST_F(Preferences, WorkingDirectoryInAReadOnlyDirectoryBecomesHomeAndTheProcessMoves) {
    const fs::path readOnly = readOnlyDirectory(dir_);
    ASSERT_NE(0, access(readOnly.c_str(), W_OK)) << readOnly << " is writable here";
    store_->Write("/VerURA/FilePathes/WorkingDirectory", "/somewhere/else");
    ASSERT_TRUE(wxSetWorkingDirectory(readOnly.string()));
    qzInitPreferences(store_.get());
    EXPECT_EQ(wxGetHomeDir(), readString("/VerURA/FilePathes/WorkingDirectory"));
    EXPECT_EQ(fs::canonical(qzTestHome()), fs::canonical(fs::current_path()));
    chmod((dir_ / "read-only").c_str(), 0755);
}

TEST_F(Preferences, PrintOptsPresentResetsHdAndKeepsOtherValues) {
    store_->Write("/VerURA/PrintOpts/HD", false);
    store_->Write("/VerURA/PrintOpts/Resolution", 600L);
    store_->Write("/VerURA/PrintOpts/PrintType", "TIFF");
    qzInitPreferences(store_.get());
    EXPECT_EQ(1, store_->ReadLong("/VerURA/PrintOpts/HD", -1));
    EXPECT_EQ(600, store_->ReadLong("/VerURA/PrintOpts/Resolution", -1));
    EXPECT_EQ("TIFF", readString("/VerURA/PrintOpts/PrintType"));
    EXPECT_EQ(16, entryCount("PrintOpts")) << "missing entries are written";
}

TEST_F(Preferences, PresentEntriesOfOtherGroupsStay) {
    store_->Write("/VerURA/FilePathes/Preference", "mine");
    store_->Write("/VerURA/AppFonts/PointSize", 14L);
    store_->Write("/VerURA/SysMisc/ClockOn", true);
    qzInitPreferences(store_.get());
    EXPECT_EQ("mine", readString("/VerURA/FilePathes/Preference"));
    EXPECT_EQ(14, store_->ReadLong("/VerURA/AppFonts/PointSize", -1));
    EXPECT_EQ(5, entryCount("AppFonts"));
    EXPECT_EQ(1, store_->ReadLong("/VerURA/SysMisc/ClockOn", -1));
    EXPECT_EQ(1, entryCount("SysMisc")) << "an existing SysMisc is left as it is";
}

TEST(PreferenceStore, TheApplicationStoreIsTessalyInTheXdgConfigDirectory) {
    const fs::path file = fs::path(qzTestHome()) / ".config" / "Tessaly.conf";
    ASSERT_TRUE(fs::exists(file));
    wxFileConfig written("", "", file.string(), "", wxCONFIG_USE_LOCAL_FILE);
    EXPECT_TRUE(written.HasGroup("/VerURA/PrintOpts"));
    EXPECT_TRUE(written.HasEntry("/VerURA/FilePathes/WorkingDirectory"));
}

} // namespace
