// voralic request with the real RAVODU.EXE beside it (and in the package's private folder),
// each case compared with what the request page's own work gives for it.
#include "voralic_run.h"

#include "admin/request/license_file.h"
#include "admin/request/license_request.h"
#include "page_test_util.h"
#include "platform/run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;
using Env = std::map<std::string, std::optional<std::string>>;

std::string lines_text(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

const ContactFields kContact{"Acme Widgets", "admin@acme.test", "+1 555 0100", ""};
const Lines kContactArgs{"--company",       "Acme Widgets", "--email",
                         "admin@acme.test", "--phone",      "+1 555 0100"};

Lines with(Lines args, const Lines& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// voralic's folder, its private working folder (XDG_RUNTIME_DIR) and a folder to save into.
struct VoralicRequest : ::testing::Test {
    ScratchDir scratch;
    std::string run_dir = scratch.path("run");
    std::string runtime = scratch.path("runtime");
    std::string save = scratch.path("save");
    Env env{{"XDG_RUNTIME_DIR", runtime}, {"VORA_LICENSE_REQUEST_EMAIL", "requests@vendor.test"}};

    void SetUp() override {
        for (const std::string& d : {run_dir, runtime, save})
            fs::create_directory(d);
        fs::permissions(runtime, fs::perms::owner_all);
    }
    // The page's work for the same contact, with the program and the server where voralic
    // and its RAVODU.EXE are, saving into `dir`.
    LicenseRequestResult page(const ContactFields& contact, const std::string& dir,
                              FakeDialogs& fake) {
        fake.directories = {dir, std::nullopt};
        RequestPlaces places{VORALIC_EXE, runtime + "/", "requests@vendor.test"};
        return GenerateServerInfoRequest(contact, places, fake.dialogs());
    }
    VoralicRun voralic(const Lines& args) { return run_voralic(args, run_dir, env); }
    bool leftovers() const { return !fs::is_empty(runtime); }
};

} // namespace

TEST_F(VoralicRequest, SavedAsThePageSavesIt) {
    FakeDialogs fake;
    LicenseRequestResult p = page(kContact, save, fake);
    ASSERT_EQ(p.outcome.result, AuditResult::Done);
    const std::string page_file = read_text(save + "/VORA_SERVER_INFO");
    fs::remove(save + "/VORA_SERVER_INFO");

    VoralicRun v = voralic(with({"request"}, with(kContactArgs, {"--output", save})));
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(v.err, "");
    EXPECT_EQ(v.out, lines_text(p.lines));
    const std::string saved = read_text(save + "/VORA_SERVER_INFO");
    EXPECT_TRUE(saved.starts_with("Acme Widgets\n    EMAIL: admin@acme.test\n      FAX: N/A\n"
                                  "TELEPHONE: +1 555 0100\nHOSTNAME: "))
        << saved;
    EXPECT_EQ(SplitLicenseText(saved).size(), SplitLicenseText(page_file).size());
    EXPECT_FALSE(leftovers()) << "the .orig file is removed after the save";

    // Without --output the request goes into the current folder; --fax fills its line.
    v = voralic(with({"request"}, with(kContactArgs, {"--fax=+1 555 0199", "--json"})));
    EXPECT_EQ(v.status, 0) << v.err;
    nlohmann::json doc = nlohmann::json::parse(v.out);
    EXPECT_EQ(doc["saved"], "./VORA_SERVER_INFO");
    EXPECT_EQ(doc["outcome"]["result"], "done");
    EXPECT_EQ(doc["lines"][8], "    SUBJECT: License Request for Acme Widgets");
    EXPECT_EQ(SplitLicenseText(read_text(run_dir + "/VORA_SERVER_INFO")).at(2),
              "      FAX: +1 555 0199");
    // The document carries the saved text, for a caller who cannot read the folder.
    EXPECT_EQ(doc["text"], read_text(run_dir + "/VORA_SERVER_INFO"));
}

// Bad input gets the page's message or a usage error, runs nothing and saves nothing.
TEST_F(VoralicRequest, BadInputChangesNothing) {
    struct Case {
        const char* name;
        Lines args;
        std::optional<ContactFields> page_contact; // the page's input for the same case
        int exit_code;
        std::string usage; // the usage error's line, when it is one
    } cases[] = {
        {"no phone",
         {"request", "--company", "A", "--email", "a@b"},
         ContactFields{"A", "a@b", "", ""},
         2,
         ""},
        {"an empty company",
         with({"request", "--company="}, Lines(kContactArgs.begin() + 2, kContactArgs.end())),
         ContactFields{"", kContact.email, kContact.phone, ""}, 2, ""},
        {"a line feed in the company",
         {"request", "--company", "Acme\n    EMAIL: evil@example.test", "--email", "a@b", "--phone",
          "1"},
         ContactFields{"Acme\n    EMAIL: evil@example.test", "a@b", "1", ""},
         2,
         ""},
        {"a carriage return in the fax", with({"request", "--fax", "1\r"}, kContactArgs),
         ContactFields{kContact.company, kContact.email, kContact.phone, "1\r"}, 2, ""},
        {"an unknown option", with({"request", "--contact", "Jo"}, kContactArgs), std::nullopt, 2,
         "unknown option --contact"},
        {"a missing value", with({"request"}, with(kContactArgs, {"--output"})), std::nullopt, 2,
         "--output needs a value"},
        {"an argument", with({"request", "extra"}, kContactArgs), std::nullopt, 2,
         "request takes no arguments"},
        {"a field for another command",
         {"jobs", "--company", "A"},
         std::nullopt,
         2,
         "jobs takes no --company"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines args = c.args;
        if (args[0] == "request")
            args.insert(args.begin() + 1, {"--output", save});
        VoralicRun v = voralic(args);
        EXPECT_EQ(v.status, c.exit_code) << v.err;
        EXPECT_EQ(v.out, "");
        if (c.page_contact) {
            FakeDialogs fake;
            LicenseRequestResult p = page(*c.page_contact, save, fake);
            ASSERT_EQ(p.lines.at(0), "INPUT ERROR");
            EXPECT_EQ(v.err, lines_text(p.lines));
        } else {
            EXPECT_EQ(v.err, "USAGE ERROR\n" + c.usage + "\nTry 'voralic --help'.\n");
        }
        EXPECT_TRUE(fs::is_empty(save));
        EXPECT_FALSE(leftovers()) << "RAVODU.EXE was run";
    }
}

// A folder that cannot be written gives the page's box, and no second chance.
TEST_F(VoralicRequest, AnUnwritableFolderIsThePagesBox) {
    FakeDialogs fake;
    LicenseRequestResult p = page(kContact, "/proc", fake);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(p.outcome.title, "CANNOT SAVE FILE");
    VoralicRun v = voralic(with({"request"}, with(kContactArgs, {"--output", "/proc"})));
    EXPECT_EQ(v.status, 9);
    EXPECT_EQ(v.err, "CANNOT SAVE FILE\n" + lines_text(fake.messages[0].lines));
    // Nothing saved, no text: the document never offers a request that was not kept.
    v = voralic(with({"request", "--json"}, with(kContactArgs, {"--output", "/proc"})));
    EXPECT_EQ(v.status, 9);
    nlohmann::json doc = nlohmann::json::parse(v.out);
    EXPECT_TRUE(doc["text"].is_null()) << v.out;
    EXPECT_EQ(doc["error"]["title"], "CANNOT SAVE FILE");
}

// An installed voralic on PATH finds RAVODU.EXE in the package's private folder; a voralic
// with RAVODU.EXE in neither place says where it looked, as the page does.
TEST_F(VoralicRequest, TheServerBesideOrInThePrivateFolder) {
    const std::string bin = scratch.path("usr/bin");
    const std::string lib = scratch.path("usr/lib/vora-license-manager");
    fs::create_directories(bin);
    fs::create_directories(lib);
    fs::copy_file(VORALIC_EXE, bin + "/voralic");
    const Lines args = with({bin + "/voralic", "request", "--output", save}, kContactArgs);
    ScratchDir out;
    auto run = [&] {
        ProgramRun program;
        program.argv = args;
        program.unset_prefixes = {"VORA_"};
        program.env = {"XDG_RUNTIME_DIR=" + runtime};
        program.dir = run_dir;
        program.out = program.err = ProgramSink::Capture;
        program.timeout = std::chrono::seconds(60);
        return platform_run_program(program);
    };
    ProgramResult missing = run();
    EXPECT_EQ(missing.exit_status, 9) << missing.output;
    EXPECT_EQ(missing.output, "ERROR - MISSING RAVODU.EXE\n"
                              "RAVODU.EXE cannot be found with this executable.\n" +
                                  bin + "/RAVODU.EXE\n");

    fs::copy_file(VORA_RAVODU_PATH, lib + "/RAVODU.EXE");
    ProgramResult found = run();
    EXPECT_EQ(found.exit_status, 0) << found.output;
    EXPECT_TRUE(read_text(save + "/VORA_SERVER_INFO").starts_with("Acme Widgets\n"));
}

// The help names the new commands, their options and exit codes; each command has its own.
TEST_F(VoralicRequest, HelpNamesTheCommandsAndTheirExitCodes) {
    VoralicRun main_help = voralic({"--help"});
    EXPECT_EQ(main_help.status, 0);
    for (const char* text :
         {"license show|backups", "license import FILE|-", "request --company", "--yes, -y",
          "  7  the license was not shown", "  8  not confirmed", "  9  the license request"})
        EXPECT_NE(main_help.out.find(text), std::string::npos) << text;
    for (const char* command : {"license", "request"}) {
        VoralicRun help = voralic({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with(std::string("Usage: voralic ") + command)) << help.out;
    }
}
