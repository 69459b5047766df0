/*
 * Runs GenerateServerInfoRequest from start to finish against temporary directories and checks the
 * lines it returns, the dialogs it raised and the files it leaves behind. A request passes through
 * contact checks, a search for RAVODU.EXE beside the program, a run of that server in the work
 * directory, and a save that puts the contact head in place of the server's first four lines. The
 * fixture supplies the directories and the scripted dialog answers. Some tests install the real
 * server, others a small shell script whose output and timing they control. Answers in
 * fake.directories must be set before the request is generated, in the order the prompts will use
 * them.
 */
#include "admin/request/license_request.h"

#include "admin/request/license_file.h"

#include "file_size_limit.h"
#include "page_test_util.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The empty last field is the fax. It is optional, and the saved head shows it as "N/A".
const ContactFields kContact{"Acme Widgets", "admin@acme.test", "+1 555 0100", ""};

// A program directory (a stand-in program file and, when a test puts it there, RAVODU.EXE), a
// private working directory and a directory to save into.
struct LicenseRequest : ::testing::Test {
    // Declared first, so its directories outlive the other members, which hold paths into it.
    ScratchDir scratch;
    FakeDialogs fake;
    RequestPlaces places;
    // Ends with a slash, as places.work_dir does, so tests append a file name directly. The save
    // path below has no slash, and tests add one.
    std::string work;
    std::string save;

    void SetUp() override {
        fs::create_directories(scratch.root / "prog");
        fs::create_directory(scratch.root / "work");
        fs::permissions(scratch.root / "work", fs::perms::owner_all);
        fs::create_directory(scratch.root / "save");
        write_text(scratch.path("prog/vora-license-info"), "");
        places = {scratch.path("prog/vora-license-info"), scratch.path("work") + "/",
                  "requests@vendor.test"};
        work = places.work_dir;
        save = scratch.path("save");
    }
    // copy_file throws if RAVODU.EXE is already there, so a test installs one server only.
    void install_real_server() { fs::copy_file(VORA_RAVODU_PATH, scratch.path("prog/RAVODU.EXE")); }
    // A server that writes the given text as its info file.
    void install_fake_server(const std::string& produced) {
        write_text(scratch.path("prog/produced"), produced);
        std::string script = scratch.path("prog/RAVODU.EXE");
        // The script reads its text from beside itself but writes to a relative name, so it only
        // works when started with the work directory as its current directory. Writing to a .part
        // name and then moving it makes VORA_SERVER_INFO appear complete in one step. Tests of a
        // half-written file need their own script.
        write_text(script, "#!/bin/sh\n"
                           "cat \"$(dirname \"$0\")/produced\" > VORA_SERVER_INFO.part\n"
                           "mv VORA_SERVER_INFO.part VORA_SERVER_INFO\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    // Returns only the text shown to the user. Tests that check the outcome or the saved path call
    // GenerateServerInfoRequest themselves.
    Lines generate(const ContactFields& contact = kContact) {
        return GenerateServerInfoRequest(contact, places, fake.dialogs()).lines;
    }
    // The full text expected after a successful save. The saved argument is the path of the file,
    // not its directory.
    Lines instructions(const std::string& saved, const std::string& company) const {
        return {"EMAIL YOUR REQUEST",
                "------------------",
                "Your VORA_SERVER_INFO request file has been generated:",
                "    " + saved,
                "Please email this file, along with complete",
                "details regarding your license request to",
                "    requests@vendor.test",
                "The subject line should be",
                "    SUBJECT: License Request for " + company,
                "Please allow one full business day to process your request."};
    }
};

} // namespace

// Each case leaves out one required field. The server is installed and an earlier file is in
// place, so a run or a cleanup that came before the field check would show up in the assertions
// below.
TEST_F(LicenseRequest, MissingRequiredFieldShowsOnlyTheInputError) {
    install_real_server();
    write_text(work + "VORA_SERVER_INFO", "EARLIER\n");
    ContactFields cases[] = {
        {"", "a@b.test", "1", "2"}, {"Acme", "", "1", ""}, {"Acme", "a@b.test", "", ""}};
    for (const ContactFields& c : cases) {
        EXPECT_EQ(generate(c),
                  (Lines{"INPUT ERROR", "Company, Email and Telephone are Required Fields"}));
    }
    // Nothing ran and nothing was touched.
    EXPECT_EQ(read_text(work + "VORA_SERVER_INFO"), "EARLIER\n");
    EXPECT_TRUE(fake.busy.empty());
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_TRUE(fake.directory_prompts.empty());
}

TEST_F(LicenseRequest, WithoutProgramPathOrServer) {
    RequestPlaces no_path = places;
    // An empty program path gives a different error from a known directory without a server, which
    // is the second check.
    no_path.program_path.clear();
    EXPECT_EQ(GenerateServerInfoRequest(kContact, no_path, fake.dialogs()).lines,
              (Lines{"PATH ERROR", "GetModuleFileName failed: Cannot find installation."}));
    EXPECT_EQ(generate(), (Lines{"ERROR - MISSING RAVODU.EXE",
                                 "RAVODU.EXE cannot be found with this executable.",
                                 scratch.path("prog/RAVODU.EXE")}));
    EXPECT_TRUE(fake.busy.empty());
}

TEST_F(LicenseRequest, SavesTheContactHeadOverTheRealServersInfo) {
    install_real_server();
    // An earlier generation's files must not be taken for this one.
    write_text(work + "VORA_SERVER_INFO", "1\n2\n3\n4\nEARLIER\n");
    // Both leftovers have four head lines and a body, so either would pass for a real result if it
    // were not cleared before the server runs.
    write_text(work + "VORA_SERVER_INFO.orig", "1\n2\n3\n4\nEARLIER ORIG\n");
    fake.directories = {save};
    EXPECT_EQ(generate(), instructions(save + "/VORA_SERVER_INFO", "Acme Widgets"));
    EXPECT_EQ(fake.directory_prompts, Lines{"Save VORA_SERVER_INFO to ...|."});
    // The busy indicator goes on once and off once.
    EXPECT_EQ(fake.busy, (std::vector<bool>{true, false}));

    Lines saved = SplitLicenseText(read_text(save + "/VORA_SERVER_INFO"));
    // Stops the test here when the file is too short, because the checks below index into it.
    ASSERT_GE(saved.size(), 9u);
    EXPECT_EQ(Lines(saved.begin(), saved.begin() + 4),
              (Lines{"Acme Widgets", "    EMAIL: admin@acme.test", "      FAX: N/A",
                     "TELEPHONE: +1 555 0100"}));
    // Index 4 is the first line after the contact head, so the server's own lines begin there.
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(saved[4].rfind("HOSTNAME: ", 0), 0u) << saved[4];
    EXPECT_EQ(saved[5].rfind("HOSTID: ", 0), 0u) << saved[5];
    for (const std::string& line : saved)
        EXPECT_EQ(line.find("EARLIER"), std::string::npos);
    EXPECT_FALSE(present(work + "VORA_SERVER_INFO.orig"));
    EXPECT_FALSE(present(work + "VORA_SERVER_INFO"));
}

TEST_F(LicenseRequest, ProducedLinesAreCopiedUnchanged) {
    // The h lines stand for the four that the contact head replaces. The rest holds percent signs,
    // an empty line and a last line without a line feed. Text passed through a printf-style
    // format, or rebuilt line by line with added endings, would not come out the same.
    install_fake_server("h1\nh2\nh3\nh4\nKEY 100% %s %d %n\n\n%%last");
    // The trailing slash must not be doubled: the expected path still has a single one before the
    // file name.
    fake.directories = {save + "/"};
    ContactFields contact = kContact;
    contact.fax = "+1 555 0199";
    EXPECT_EQ(generate(contact), instructions(save + "/VORA_SERVER_INFO", "Acme Widgets"));
    EXPECT_EQ(read_text(save + "/VORA_SERVER_INFO"),
              "Acme Widgets\n    EMAIL: admin@acme.test\n      FAX: +1 555 0199\n"
              "TELEPHONE: +1 555 0100\nKEY 100% %s %d %n\n\n%%last");
}

TEST_F(LicenseRequest, CancelledDirectoryLeavesTheOrigFile) {
    install_fake_server("h1\nh2\nh3\nh4\nBODY\n");
    // An empty answer is the user cancelling the directory prompt.
    fake.directories = {std::nullopt};
    EXPECT_EQ(generate(), Lines{"SAVE OPERATION ABORTED BY USER."});
    // The server's output stays under the .orig name with its own four head lines, since the
    // contact head goes only into the saved copy.
    EXPECT_EQ(read_text(work + "VORA_SERVER_INFO.orig"), "h1\nh2\nh3\nh4\nBODY\n");
    EXPECT_FALSE(present(work + "VORA_SERVER_INFO"));
}

TEST_F(LicenseRequest, UnwritableDirectoryAsksAgain) {
    install_fake_server("h1\nh2\nh3\nh4\nBODY\n");
    // Neither can be written, not even by root.
    std::string missing = scratch.path("no-such-dir");
    // Two refused directories and one good one make three prompts and two messages, as each
    // failure is reported before the next prompt.
    fake.directories = {missing, "/proc", save};
    EXPECT_EQ(generate(), instructions(save + "/VORA_SERVER_INFO", "Acme Widgets"));
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.directory_prompts.size(), 3u);
    EXPECT_EQ(fake.messages[0].title, "CANNOT SAVE FILE");
    EXPECT_EQ(fake.messages[0].lines,
              (Lines{"Permission denied to save file.", missing + "/VORA_SERVER_INFO",
                     "No such file or directory"}));
    EXPECT_EQ(fake.messages[1].title, "CANNOT SAVE FILE");
    ASSERT_EQ(fake.messages[1].lines.size(), 3u);
    EXPECT_EQ(fake.messages[1].lines[1], "/proc/VORA_SERVER_INFO");
    // The system's reason for refusing /proc is not fixed here, so the text only has to be
    // present.
    EXPECT_FALSE(fake.messages[1].lines[2].empty());
    // "Acme Widgets" and its line feed are 13 characters.
    EXPECT_EQ(read_text(save + "/VORA_SERVER_INFO").substr(0, 13), "Acme Widgets\n");
}

// A write that cannot be made is said, and the user asked again: here the name the file is
// written under before it takes its own is held by a folder.
TEST_F(LicenseRequest, AFailedWriteIsNotASave) {
    install_fake_server("h1\nh2\nh3\nh4\nBODY\n");
    ScratchDir held;
    // The inner folder keeps the .part folder from being empty, so a plain remove cannot clear it
    // out of the way.
    fs::create_directories(held.path(".VORA_SERVER_INFO.part/busy"));
    fake.directories = {held.root.string(), save};
    EXPECT_EQ(generate(), instructions(save + "/VORA_SERVER_INFO", "Acme Widgets"));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].lines.at(2), "File exists");
    // The failed attempt leaves nothing under the final name either.
    EXPECT_FALSE(fs::exists(held.path("VORA_SERVER_INFO")));
}

// A link planted under the request's name is replaced by the request, never written through.
TEST_F(LicenseRequest, APlantedLinkIsReplacedNotWrittenThrough) {
    install_fake_server("h1\nh2\nh3\nh4\nBODY\n");
    ScratchDir planted;
    write_text(planted.path("victim"), "not yours\n");
    // Opening this name for writing would follow the link and overwrite the victim file. Putting a
    // finished file in its place replaces the link itself.
    fs::create_symlink(planted.path("victim"), planted.path("VORA_SERVER_INFO"));
    fake.directories = {planted.root.string()};
    EXPECT_EQ(generate(), instructions(planted.path("VORA_SERVER_INFO"), "Acme Widgets"));
    EXPECT_EQ(read_text(planted.path("victim")), "not yours\n");
    EXPECT_FALSE(fs::is_symlink(planted.path("VORA_SERVER_INFO")));
    EXPECT_EQ(read_text(planted.path("VORA_SERVER_INFO")).substr(0, 13), "Acme Widgets\n");
}

TEST_F(LicenseRequest, ServerThatWritesNothing) {
    std::string script = scratch.path("prog/RAVODU.EXE");
    // The script reports success, so the error has to come from the missing file and not from the
    // exit status.
    write_text(script, "#!/bin/sh\nexit 0\n");
    fs::permissions(script, fs::perms::owner_all);
    EXPECT_EQ(generate(), (Lines{"FAILED TO GENERATE INFO FILE", work + "VORA_SERVER_INFO",
                                 "RAVODU.EXE executed, but failed to generate INFO file",
                                 "Please check for write permission to directory."}));
    EXPECT_EQ(fake.busy, (std::vector<bool>{true, false}));
    EXPECT_TRUE(fake.directory_prompts.empty());
}

// A server that writes its file in place, slowly: the head first, the rest after a pause
// longer than a poll, then ends.
TEST_F(LicenseRequest, ASlowlyWrittenRequestIsReadOnlyWhenComplete) {
    std::string script = scratch.path("prog/RAVODU.EXE");
    // For 1.5 seconds the file exists with five plausible lines. Reading it as soon as it appears
    // would save FIRST without LAST. The pause stays well inside the 5 second limit tested below.
    write_text(script, "#!/bin/sh\n"
                       "printf 'h1\\nh2\\nh3\\nh4\\nFIRST\\n' > VORA_SERVER_INFO\n"
                       "sleep 1.5\n"
                       "printf 'LAST\\n' >> VORA_SERVER_INFO\n");
    fs::permissions(script, fs::perms::owner_all);
    fake.directories = {save};
    EXPECT_EQ(generate(), instructions(save + "/VORA_SERVER_INFO", "Acme Widgets"));
    EXPECT_EQ(read_text(save + "/VORA_SERVER_INFO"),
              "Acme Widgets\n    EMAIL: admin@acme.test\n      FAX: N/A\n"
              "TELEPHONE: +1 555 0100\nFIRST\nLAST\n");
}

TEST_F(LicenseRequest, AServerStillWritingAfterTheWaitIsEndedAndNothingIsSaved) {
    std::string script = scratch.path("prog/RAVODU.EXE");
    // The script records its process id before sleeping, so the test can look for the process
    // afterwards. The 60 second sleep is far beyond the 5 second wait.
    write_text(script, "#!/bin/sh\n"
                       "printf 'h1\\nh2\\n' > VORA_SERVER_INFO\n"
                       "echo $$ > \"$(dirname \"$0\")/pid\"\n"
                       "sleep 60\n"
                       "printf 'h3\\nh4\\nBODY\\n' >> VORA_SERVER_INFO\n");
    fs::permissions(script, fs::perms::owner_all);
    EXPECT_EQ(generate(), (Lines{"FAILED TO GENERATE INFO FILE", work + "VORA_SERVER_INFO",
                                 "RAVODU.EXE did not finish writing the INFO file within 5 "
                                 "seconds."}));
    EXPECT_EQ(fake.busy, (std::vector<bool>{true, false}));
    EXPECT_TRUE(fake.directory_prompts.empty());
    EXPECT_FALSE(present(work + "VORA_SERVER_INFO")) << "an unfinished request is not kept";
    const int pid = std::stoi(read_text(scratch.path("prog/pid")));
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that had
    // not been waited for would still answer with 0, so a failure here shows that it was reaped
    // too.
    EXPECT_NE(kill(pid, 0), 0) << "the server was ended and reaped";
}

TEST(LicenseRequestEmail, SettingAndDefault) {
    // Cleared first so that a value from the caller's environment cannot hide the default, and
    // again at the end so that later tests in this process do not inherit the setting.
    unsetenv("VORA_LICENSE_REQUEST_EMAIL");
    EXPECT_EQ(LicenseRequestEmail(), "licenses@vora.example");
    setenv("VORA_LICENSE_REQUEST_EMAIL", "orders@vendor.test", 1);
    EXPECT_EQ(LicenseRequestEmail(), "orders@vendor.test");
    unsetenv("VORA_LICENSE_REQUEST_EMAIL");
}

// A server's information file past any real one is no request: refused unread, never offered
// for mailing, and no directory is asked for.
TEST_F(LicenseRequest, AnOversizedInformationFileIsRefused) {
    // The head is 12 bytes and the filler 1048576, so the file is 12 bytes over the limit named in
    // the message.
    install_fake_server("h1\nh2\nh3\nh4\n" + std::string(size_t(1) << 20, 'x'));
    Lines said = generate();
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0], "FAILED TO GENERATE INFO FILE");
    EXPECT_EQ(said[1], "Cannot read:");
    EXPECT_EQ(said[3], "Is larger than 1048576 bytes");
    EXPECT_TRUE(fake.directory_prompts.empty());
}

// Saving where an earlier request was saved keeps it when the new one cannot be written (a
// file size limit stands for a full disk; the server lifts it for itself).
TEST_F(LicenseRequest, AFailedSaveKeepsTheEarlierRequest) {
    install_fake_server("h1\nh2\nh3\nh4\nBODY\n");
    const std::string script = scratch.path("prog/RAVODU.EXE");
    // The first 10 characters of the old script are its "#!/bin/sh" line, dropped because the new
    // text begins with its own. A child process inherits the file size limit, so without the
    // ulimit line the server's own output would fail before any save was tried.
    write_text(script, "#!/bin/sh\nulimit -f unlimited\n" + read_text(script).substr(10));
    write_text(save + "/VORA_SERVER_INFO", "EARLIER REQUEST\n");
    // The first answer leads to the failed save, and the second cancels the repeated prompt so
    // that the request ends.
    fake.directories = {save, std::nullopt};
    Lines said;
    {
        // The limit covers the whole process, so it is held only while the request is generated
        // and is gone before the results are checked.
        FileSizeLimit full(8);
        said = generate();
    }
    EXPECT_EQ(said, Lines{"SAVE OPERATION ABORTED BY USER."});
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].title, "CANNOT SAVE FILE");
    EXPECT_EQ(read_text(save + "/VORA_SERVER_INFO"), "EARLIER REQUEST\n");
}

// Each contact field is one line of the head: a line feed or another control character in one
// would write lines of its own into the vendor's request. Nothing is run for it.
TEST_F(LicenseRequest, AFieldWithAControlCharacterIsAnInputErrorAndRunsNothing) {
    install_fake_server("h1\nh2\nh3\nh4\nBODY\n");
    const Lines input_error{"INPUT ERROR", "Company, Email, Telephone and Fax are one line each:",
                            "a line feed or other control character is not allowed"};
    // Each copy has one field spoiled, so a check that skipped any one of the four fields would
    // let its case through.
    ContactFields forged[4] = {kContact, kContact, kContact, kContact};
    // Without the check, this company name would add a second EMAIL line to the head.
    forged[0].company = "Acme\n    EMAIL: evil@example.test";
    forged[1].email = "a@acme.test\r";
    forged[2].phone = "555\t0100";
    forged[3].fax = "555\x1b[2J";
    for (const ContactFields& contact : forged) {
        // A usable directory is ready, so a request that got past the check would be saved and
        // would fail the assertions below.
        fake.directories = {save};
        LicenseRequestResult r = GenerateServerInfoRequest(contact, places, fake.dialogs());
        EXPECT_EQ(r.lines, input_error);
        EXPECT_EQ(r.outcome.result, AuditResult::Failed);
        EXPECT_EQ(r.outcome.title, "INPUT ERROR");
        EXPECT_TRUE(fake.busy.empty()) << "the server was run";
        EXPECT_FALSE(present(save + "/VORA_SERVER_INFO"));
        fake.directories.clear();
    }
}

// What each generation gives the faces and the audit record.
TEST_F(LicenseRequest, EveryGenerationEndsWithItsOutcome) {
    struct Case {
        const char* name;
        // "SAVE" is a marker that the loop below replaces with the fixture's save directory; other
        // values are used as they stand.
        std::vector<std::optional<std::string>> directories;
        AuditResult result;
        std::string title;
        bool saved;
    } cases[] = {
        {"saved", {"SAVE"}, AuditResult::Done, "", true},
        {"cancelled",
         {std::nullopt},
         AuditResult::Refused,
         "SAVE OPERATION ABORTED BY USER.",
         false},
        {"given up after a failed save",
         {"/proc", std::nullopt},
         AuditResult::Failed,
         "CANNOT SAVE FILE",
         false},
    };
    install_fake_server("h1\nh2\nh3\nh4\nBODY\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& dir : c.directories)
            fake.directories.push_back(dir && *dir == "SAVE" ? std::optional(save) : dir);
        LicenseRequestResult r = GenerateServerInfoRequest(kContact, places, fake.dialogs());
        EXPECT_EQ(r.outcome.result, c.result);
        EXPECT_EQ(r.outcome.title, c.title);
        // The saved path is empty unless a file was really written.
        EXPECT_EQ(r.saved, c.saved ? save + "/VORA_SERVER_INFO" : "");
        if (c.result == AuditResult::Failed) {
            EXPECT_NE(r.outcome.code, 0) << "the save's system error";
        }
    }
    // The save directory and dialogs stay as they were, so the missing server alone decides this
    // last outcome, whose title is the first line of the error text.
    fs::remove(scratch.path("prog/RAVODU.EXE"));
    LicenseRequestResult missing = GenerateServerInfoRequest(kContact, places, fake.dialogs());
    EXPECT_EQ(missing.outcome.result, AuditResult::Failed);
    EXPECT_EQ(missing.outcome.title, "ERROR - MISSING RAVODU.EXE");
}
