// voralic license show, import and backups against the license service installed in a real
// systemd user instance (scripts/with-user-systemd), each case compared with what the request
// page's own work gives for it; the question answered by --yes, on a terminal, and refused
// without one.
#include "voralic_run.h"

#include "admin/request/license_file.h"
#include "page_test_util.h"
#include "platform/last_error.h"
#include "private_systemd.h"
#include "service/license_service.h"
#include "service/service_control.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;
using Env = std::map<std::string, std::optional<std::string>>;

const Env kUserManager{{"VORA_SERVICE_MANAGER", "user"}};
// Handed to the terminal runner and also searched for in the output, so it must match voralic's
// prompt exactly, including the space at the end.
const char kPrompt[] = "Answer yes or no [y/N]: ";

// Ends each line with a newline, the last one too; an empty list gives an empty string.
std::string lines_text(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// The form a failure takes on standard error, for example "IMPORT CLIPBOARD\nClipboard is
// Empty.\n".
std::string message_text(const PageMessage& m) {
    return m.title + "\n" + lines_text(m.lines);
}

// What the terminal showed, with its line ends as a file has them.
std::string terminal_text(std::string shown) {
    // A terminal turns each newline into "\r\n" on output. Erasing one character at the match
    // drops the carriage return and keeps the newline, and the search ends because every pass
    // shortens the text.
    for (size_t at; (at = shown.find("\r\n")) != std::string::npos;)
        shown.erase(at, 1);
    return shown;
}

// The license service "VORA License Manager", installed in the private instance for the test
// with its program in a folder of the test's own.
struct VoralicLicense : ::testing::Test {
    fs::path scratch;
    fs::path install;
    std::string exe;
    std::string license;
    ScratchDir work; // voralic's working folder and the files it imports

    void SetUp() override {
        // A skip leaves scratch empty, which is how TearDown knows that there is nothing to
        // unregister or remove.
        if (!InPrivateSystemd())
            GTEST_SKIP() << "run through scripts/with-user-systemd";
        scratch = ServiceScratchFolder("scratch-voralic-license-");
        install = scratch / "install";
        exe = (install / "RAVODU.EXE").string();
        // The license lies beside the program. The tests here need the service registered, not
        // running, because its program path leads to this folder.
        license = (install / "server_data").string();
        fs::copy_file(VORA_RAVODU_PATH, exe);
        ASSERT_EQ(ServiceInstallPath(kLicenseServiceName, exe), kServiceInstalled)
            << platform_last_error_text();
    }
    void TearDown() override {
        if (scratch.empty())
            return;
        // The registration goes before the folder, so no service is left pointing at a deleted
        // program.
        ServiceUninstall(kLicenseServiceName);
        fs::remove_all(scratch);
    }

    // The installation's files and what they hold.
    std::map<std::string, std::string> files() const {
        // The program is left out because no case changes it. The map sorts by name, so directory
        // order does not matter, and comparing whole maps also catches a stray backup or leftover
        // file.
        std::map<std::string, std::string> all;
        for (const auto& e : fs::directory_iterator(install))
            if (e.path().filename() != "RAVODU.EXE")
                all[e.path().filename().string()] = read_text(e.path().string());
        return all;
    }
    // Makes the folder hold exactly the given files beside the program. An empty map therefore
    // means no license at all, and old backups cannot change the number the next one gets.
    void reset(const std::map<std::string, std::string>& state) {
        for (const auto& e : fs::directory_iterator(install))
            if (e.path().filename() != "RAVODU.EXE")
                fs::remove(e.path());
        for (const auto& [name, text] : state)
            write_text((install / name).string(), text);
    }
    VoralicRun voralic(const Lines& args) { return run_voralic(args, work.root, kUserManager); }
};

// One import or show as the page does it: the button's work with the window's answers.
struct PageRun {
    // Kept together with the dialogs, because a case compares both what the work returned and the
    // messages it showed.
    LicenseFileResult result;
    FakeDialogs fake;
};

PageRun page(const std::string& action, const std::string& exe, std::optional<std::string> file,
             std::optional<std::string> clipboard, bool yes) {
    PageRun run;
    // A file is queued only when the case has one; viewing and the clipboard import do not choose
    // a file.
    if (file)
        run.fake.files.push_back(*file);
    // Queued even for cases that ask nothing, such as viewing or a first import with no old
    // license to move.
    run.fake.answers.push_back(yes);
    run.result = OnLicenseFileAction({action, exe, std::move(clipboard), {}}, run.fake.dialogs());
    return run;
}

} // namespace

// Every case once through the page's work and once through voralic, from the same files: the
// same files after it, the page's messages on voralic's output (done) or as its failure, and
// the exit code the outcome gives.
TEST_F(VoralicLicense, EachCaseAsThePageDoesIt) {
    // Mixed line ends, "\r\n" and "\n", make the case cover how the import cuts lines, since
    // voralic's file must equal the page's.
    const std::string text_file = work.path("new_license");
    write_text(text_file, "HOST a\r\nPORT 31010\r\n[FEATURE] x\n");
    const std::string binary_file = work.path("binary");
    // The length is given because the text holds a zero byte: 7 bytes up to the newline, then 3
    // control bytes, make 10. Without it the string would stop after the first 7.
    write_text(binary_file, std::string("HOST a\n\0\x01\x02", 10));
    // Pairs voralic's arguments with the page's button and file for the same work. The exit code
    // also picks the checks: 0 for done, with the output on standard output, and 7 for a failure,
    // with the message on standard error.
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;
        Lines args;
        const char* action;
        std::optional<std::string> file;
        int exit_code;
    } cases[] = {
        {"show",
         {{"server_data", "HOST a\nPORT 1\n"}},
         {"license", "show"},
         "View Existing",
         {},
         0},
        {"show without a license", {}, {"license", "show"}, "View Existing", {}, 7},
        {"import a first license",
         {},
         {"license", "import", text_file},
         "Import License File",
         text_file,
         0},
        {"import over one, --yes",
         {{"server_data", "OLD\n"}, {"server_data.1", "OLDER\n"}},
         {"license", "import", "--yes", text_file},
         "Import License File",
         text_file,
         0},
        {"import a missing file",
         {{"server_data", "OLD\n"}},
         {"license", "import", "--yes", work.path("missing")},
         "Import License File",
         work.path("missing"),
         7},
        {"import a file that is not text",
         {{"server_data", "OLD\n"}},
         {"-y", "license", "import", binary_file},
         "Import License File",
         binary_file,
         7},
        {"import a folder",
         {{"server_data", "OLD\n"}},
         {"license", "import", "--yes", work.root.string()},
         "Import License File",
         work.root.string(),
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset(c.before);
        PageRun p = page(c.action, exe, c.file, std::nullopt, true);
        // Taken before the second reset, which wipes what the page's work left.
        const auto page_files = files();
        reset(c.before);
        VoralicRun v = voralic(c.args);
        EXPECT_EQ(v.status, c.exit_code) << v.err;
        EXPECT_EQ(files(), page_files);
        if (c.exit_code == 0) {
            EXPECT_EQ(p.result.outcome.result, AuditResult::Done);
            // Joins the page's messages in order, titles included, as voralic prints them one
            // after another.
            Lines expected;
            for (const PageMessage& m : p.fake.messages) {
                expected.push_back(m.title);
                expected.insert(expected.end(), m.lines.begin(), m.lines.end());
            }
            // Viewing shows no message, so the license text itself is expected. An import also
            // fills shown, which is why the text counts only when there were no messages: an
            // import prints its messages instead.
            EXPECT_EQ(v.out,
                      lines_text(p.result.shown && expected.empty() ? *p.result.shown : expected));
            EXPECT_EQ(v.err, "");
        } else {
            // Stops here if the page said nothing, because the next lines read its last message.
            ASSERT_FALSE(p.fake.messages.empty());
            EXPECT_EQ(p.result.outcome.title, p.fake.messages.back().title);
            EXPECT_EQ(v.err, message_text(p.fake.messages.back()));
            EXPECT_EQ(v.out, "");
            // Matching the page is not enough: both could have changed the files in the same way.
            EXPECT_EQ(files(), c.before) << "nothing changed";
        }
    }
}

// Standard input is imported as the page imports the clipboard: its line ends as the page
// cuts them, the backup as the page keeps it.
TEST_F(VoralicLicense, StandardInputAsTheClipboard) {
    // Carriage returns and a last line without an end show the rewriting: "HOST b\r\nPORT
    // 2\r\nlast line" is stored as "HOST b\nPORT 2\nlast line\n".
    const std::string clip = "HOST b\r\nPORT 2\r\nlast line";
    const std::string input = work.path("input");
    write_text(input, clip);
    reset({{"server_data", "OLD\n"}});
    PageRun p = page("Import Clipboard", exe, std::nullopt, clip, true);
    const auto page_files = files();
    reset({{"server_data", "OLD\n"}});
    // The dash stands for standard input. As that is a file here, --yes has to answer the question
    // about the old license.
    VoralicRun v = run_voralic_with_input({"license", "import", "-", "--yes", "--json"}, work.root,
                                          kUserManager, input);
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(files(), page_files);
    EXPECT_EQ(files()["server_data"], "HOST b\nPORT 2\nlast line\n");
    nlohmann::json doc = nlohmann::json::parse(v.out);
    EXPECT_EQ(doc["outcome"]["result"], "done");
    EXPECT_EQ(doc["license"], license);
    EXPECT_EQ(doc["backup"], license + ".1");
    // The JSON carries the license lines as the page shows them, apart from the messages, which
    // are checked next.
    EXPECT_EQ(doc["lines"], *p.result.shown);
    EXPECT_EQ(doc["messages"][0]["lines"], p.fake.messages[0].lines);
    EXPECT_EQ(doc["exit_code"], 0);

    // Empty input is refused even with --yes, under the clipboard's title, and the old license is
    // neither moved nor emptied.
    write_text(input, "");
    reset({{"server_data", "OLD\n"}});
    v = run_voralic_with_input({"license", "import", "-", "--yes"}, work.root, kUserManager, input);
    EXPECT_EQ(v.status, 7);
    EXPECT_EQ(v.err, "IMPORT CLIPBOARD\nClipboard is Empty.\n");
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"server_data", "OLD\n"}}));
}

// The backup question: --yes answers it; on a terminal it is asked there and answered; without
// a terminal (standard input a file or /dev/null) it is refused with --yes named, and nothing
// is changed.
TEST_F(VoralicLicense, TheQuestionYesTerminalAndNoTerminal) {
    const std::string input = work.path("new");
    write_text(input, "NEW\n");
    const std::map<std::string, std::string> before{{"server_data", "OLD\n"}};
    // Built once because both the refusal and the terminal session must show this same text before
    // they differ.
    const std::string question =
        "MODIFY LICENSE FILE\nConfirm move of\n" + license + "\nto\n" + license + ".1\n";

    reset(before);
    VoralicRun refused = voralic({"license", "import", input});
    // A question left unanswered gives 8, apart from the 7 of an import that failed.
    EXPECT_EQ(refused.status, 8);
    EXPECT_EQ(refused.err, question + "Not confirmed: there is no terminal to ask on.\n"
                                      "Run the command again with --yes to confirm.\n");
    EXPECT_EQ(files(), before);

    // Standard input holds the license: no terminal is left to ask on.
    reset(before);
    refused = run_voralic_with_input({"license", "import", "-"}, work.root, kUserManager, input);
    EXPECT_EQ(refused.status, 8);
    EXPECT_NE(refused.err.find("--yes"), std::string::npos) << refused.err;
    EXPECT_EQ(files(), before);

    // The web console never asks, even where voralic has a terminal.
    reset(before);
    // A "y" is ready to be typed, so an import would go through if the prompt appeared. Exit code
    // 8 and the missing prompt show that the face decides, not the terminal.
    VoralicRun web = run_voralic_on_terminal({"--face", "web", "license", "import", input},
                                             work.root, kPrompt, {"y\n"});
    EXPECT_EQ(web.status, 8) << web.out;
    EXPECT_EQ(web.out.find(kPrompt), std::string::npos);
    EXPECT_EQ(files(), before);

    // Upper case and the full word are accepted. An empty line takes the default, no, and "\x04"
    // is Ctrl-D, the end of input on a terminal, which counts as no as well.
    struct Answer {
        const char* typed;
        int exit_code;
        bool imported;
    } answers[] = {{"y\n", 0, true},
                   {"YES\n", 0, true},
                   {"n\n", 8, false},
                   {"\n", 8, false},
                   {"\x04", 8, false}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(testing::PrintToString(std::string(a.typed)));
        reset(before);
        VoralicRun v =
            run_voralic_on_terminal({"license", "import", input}, work.root, kPrompt, {a.typed});
        const std::string shown = terminal_text(v.out);
        EXPECT_EQ(v.status, a.exit_code) << shown;
        // The prompt must follow the question directly, with nothing between them.
        EXPECT_NE(shown.find(question + kPrompt), std::string::npos) << shown;
        if (a.imported) {
            // The old text moves to server_data.1 and the new one takes its place; no other file
            // may appear.
            EXPECT_EQ(files(), (std::map<std::string, std::string>{{"server_data", "NEW\n"},
                                                                   {"server_data.1", "OLD\n"}}));
            EXPECT_NE(shown.find("Previous file saved to\n" + license + ".1\n"), std::string::npos)
                << shown;
        } else {
            EXPECT_EQ(files(), before);
            EXPECT_NE(shown.find("IMPORT LICENSE FILE\nOperation Cancelled!\n"), std::string::npos)
                << shown;
        }
    }
}

TEST_F(VoralicLicense, BackupsListsWhatTheImportsKept) {
    const std::string input = work.path("new");
    write_text(input, "NEW LICENSE\n");
    // These sizes are checked below: "FIRST\n" is 6 bytes and becomes server_data.1 at the first
    // import. The second import moves "NEW LICENSE\n", 12 bytes, to server_data.2, so here the
    // higher number is the newer backup.
    reset({{"server_data", "FIRST\n"}});
    ASSERT_EQ(voralic({"license", "import", "--yes", input}).status, 0);
    ASSERT_EQ(voralic({"license", "import", "--yes", input}).status, 0);
    VoralicRun v = voralic({"license", "backups"});
    EXPECT_EQ(v.status, 0) << v.err;
    std::vector<LicenseBackup> page_list = ListLicenseBackups(install.string());
    ASSERT_EQ(page_list.size(), 2u);
    Lines out = SplitLicenseText(v.out);
    ASSERT_EQ(out.size(), 2u) << v.out;
    // Only the start of the line is compared, as what follows the size is not fixed by the test.
    EXPECT_TRUE(out[0].starts_with("server_data.1  6 bytes  ")) << out[0];
    EXPECT_TRUE(out[1].starts_with("server_data.2  12 bytes  ")) << out[1];
    nlohmann::json doc = nlohmann::json::parse(voralic({"license", "backups", "--json"}).out);
    ASSERT_EQ(doc["backups"].size(), 2u);
    EXPECT_EQ(doc["backups"][1]["path"], license + ".2");
    EXPECT_EQ(doc["backups"][1]["size"], 12);
    // The time cannot be known beforehand, so it is taken from the page's own list of the same
    // folder.
    EXPECT_EQ(doc["backups"][1]["mtime"], page_list[1].mtime);

    // With no backups voralic says so and names the folder, instead of printing nothing.
    reset({{"server_data", "X\n"}});
    EXPECT_EQ(voralic({"license", "backups"}).out, "No backups in " + install.string() + "\n");
}

// Without the service every verb says what the page says; a usage error changes nothing.
TEST_F(VoralicLicense, WithoutTheServiceAndUsageErrors) {
    const std::string input = work.path("new");
    write_text(input, "NEW\n");
    const std::map<std::string, std::string> before{{"server_data", "OLD\n"}};
    reset(before);
    struct Usage {
        Lines args;
        const char* error;
    } usage[] = {
        {{"license"}, "license needs show, backups, or import FILE (- for standard input)"},
        {{"license", "import"},
         "license needs show, backups, or import FILE (- for standard input)"},
        {{"license", "frob"}, "license needs show, backups, or import FILE (- for standard input)"},
        {{"license", "show", "extra"},
         "license needs show, backups, or import FILE (- for standard input)"},
        {{"license", "import", input, "--bogus"}, "unknown option --bogus"},
        {{"license", "import", input, "--company", "x"}, "license takes no --company"},
        {{"license", "show", "--server", "localhost"}, "license takes no --server"},
    };
    // The service is still registered here, so a status of 2 comes from the arguments and not from
    // a missing service.
    for (const Usage& u : usage) {
        SCOPED_TRACE(testing::PrintToString(u.args));
        VoralicRun v = voralic(u.args);
        EXPECT_EQ(v.status, 2);
        EXPECT_EQ(v.err, std::string("USAGE ERROR\n") + u.error + "\nTry 'voralic --help'.\n");
        EXPECT_EQ(files(), before);
    }

    // From here on the service is gone while its files stay. TearDown unregisters it once more and
    // ignores the result.
    ASSERT_EQ(ServiceUninstall(kLicenseServiceName), kServiceUninstalled);
    FakeDialogs f;
    // An empty program path tells the page that there is no service. Its one message is the
    // expected text for show, backups and import alike.
    OnLicenseFileAction({"Import License File", std::nullopt, {}, {}}, f.dialogs());
    ASSERT_EQ(f.messages.size(), 1u);
    for (const Lines& args : {Lines{"license", "show"}, Lines{"license", "backups"},
                              Lines{"license", "import", "--yes", input}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        VoralicRun v = voralic(args);
        EXPECT_EQ(v.status, 7);
        EXPECT_EQ(v.err, message_text(f.messages[0]));
    }
    // The import had --yes and a readable file, so the missing service alone must have kept the
    // old license in place.
    EXPECT_EQ(files(), before);
}
