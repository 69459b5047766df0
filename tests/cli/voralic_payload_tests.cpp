// voralic --payload SETUP contents and extract: the installer's list and its "Extract", through
// the installer's own work, over a payload packed by vora-pack.
#include "voralic_run.h"

#include "admin/installer/installer_list.h"
#include "installer_test_util.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace {

using Json = nlohmann::json;

// Each test gets a fresh folder holding two source files and the SETUP packed from them. dir must
// stay declared before setup, because setup's initializer uses it and members are initialized in
// order of declaration.
struct VoralicPayload : ::testing::Test {
    fs::path dir = MakeTempFolder("voralic-payload");
    std::string setup = (dir / "setup").string();

    void SetUp() override {
        WriteFile(dir / "RAVODU.EXE", "#!/bin/sh\nexit 0\n");
        WriteFile(dir / "NEWS", "news\n");
        // The archive's path and the source path are independent: NEWS lies at the top of dir but
        // is packed as doc/NEWS. A failed ASSERT in SetUp keeps the test body from running without
        // a SETUP.
        ASSERT_TRUE(PackArchive({{"file", "RAVODU.EXE", "0755", dir / "RAVODU.EXE"},
                                 {"dir", "doc", "0755", {}},
                                 {"file", "doc/NEWS", "0644", dir / "NEWS"}},
                                setup));
    }
    void TearDown() override { fs::remove_all(dir); }
    // The --payload pair goes ahead of the command, so a test passes just the command and its
    // arguments.
    VoralicRun voralic(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--payload", setup};
        all.insert(all.end(), args.begin(), args.end());
        return run_voralic(all, dir.string(), {});
    }
};

} // namespace

TEST_F(VoralicPayload, ContentsIsTheInstallersList) {
    OpenInstaller installer;
    ASSERT_TRUE(installer.Open(setup));
    VoralicRun r = voralic({"contents", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With exceptions turned off, output that is not JSON gives a discarded value, and the next
    // line can print it.
    Json doc = Json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    ASSERT_EQ(doc["items"].size(), installer.state.display.size());
    for (size_t i = 0; i < installer.state.display.size(); ++i) {
        EXPECT_EQ(doc["items"][i]["text"], installer.state.display[i].text);
        EXPECT_EQ(doc["items"][i]["marked"], IsMarked(installer.state.display[i]));
    }
}

TEST_F(VoralicPayload, ExtractWritesEveryFileWithItsMode) {
    // The target must exist beforehand; the next test shows that extract refuses a missing folder
    // instead of making it.
    fs::create_directory(dir / "out");
    VoralicRun r = voralic({"extract", (dir / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "out/doc/NEWS"), "news\n");
    EXPECT_EQ(FileMode(dir / "out/RAVODU.EXE") & 0777, 0755u);
}

TEST_F(VoralicPayload, ExtractIntoWhatIsNoFolderChangesNothing) {
    WriteFile(dir / "file", "x");
    for (const std::string& target : {(dir / "missing").string(), (dir / "file").string()}) {
        VoralicRun r = voralic({"extract", target});
        EXPECT_EQ(r.status, 13) << target << r.err;
        // rfind with position 0 can match just at the start, so this is a prefix test that leaves
        // the rest of the message free.
        EXPECT_EQ(r.err.rfind("INVALID EXTRACTION DIRECTORY!\n", 0), 0u) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(ReadFile(dir / "file"), "x");
}

TEST_F(VoralicPayload, UsageAndAPayloadThatIsNone) {
    EXPECT_EQ(run_voralic({"contents"}, dir.string(), {}).status, 2) << "no --payload";
    EXPECT_EQ(voralic({"extract"}).status, 2) << "no DIR";
    // NEWS can be read but is no archive, so this fails with 12 when it is opened, not with 2 as
    // wrong usage does.
    EXPECT_EQ(
        run_voralic({"--payload", (dir / "NEWS").string(), "contents"}, dir.string(), {}).status,
        12);
}

// SETUP is read only as a regular file: a link in its place, or a FIFO that would hold the
// reader, is refused with the box the installer shows for an archive it cannot open.
TEST_F(VoralicPayload, ALinkOrAFifoForSetupIsNotOpened) {
    // The link leads to the good SETUP, so a refusal can only come from its being a link, not from
    // the contents.
    fs::create_symlink(setup, dir / "link");
    // Nobody writes to this FIFO, so a plain blocking open would hang until run_voralic's time
    // limit and give status -1 instead of 12.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* name : {"link", "fifo"}) {
        VoralicRun r =
            run_voralic({"--payload", (dir / name).string(), "contents"}, dir.string(), {});
        EXPECT_EQ(r.status, 12) << name << r.err;
        EXPECT_EQ(r.err.rfind("CANNOT OPEN ARCHIVE!\n", 0), 0u) << name << r.err;
    }
}
