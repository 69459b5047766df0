// The program as a user meets it, against the stand-in server and a private systemd user
// instance. Each test starts the built program in a process of its own.
#include "loopback_port.h"
#include "ravodu_process.h"
#include "tests/e2e/e2e_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string demoData() {
    std::ifstream in(VORA_DEMO_DATA);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Matches part of an item, so tests need not repeat whole formatted lines.
bool contains(const std::vector<std::string>& items, const std::string& part) {
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& i) { return i.find(part) != std::string::npos; });
}

// Gives each test its own server, loaded with the demo data, and a program pointed at it. Members
// are destroyed in reverse order, so the program goes before the server it talks to.
class Program : public testing::Test {
  protected:
    void SetUp() override {
        // The server picks up the same key the program gets below; ending a job needs both sides
        // to agree on it. The server's log is printed if it does not start.
        ASSERT_TRUE(server_.start(demoData(), {}, key_)) << server_.log();
        ASSERT_TRUE(app_.start(
            VORA_PROGRAM, {"VORA_LICENSE_SERVER=" + std::to_string(server_.port) + "@localhost",
                           "VORA_JOB_END_KEY=" + key_}))
            << "no window";
    }
    // Each test of this fixture thus also checks that the program closes when asked and exits with
    // 0; a forced end gives -1.
    void TearDown() override { EXPECT_EQ(0, app_.stop()); }
    // The items of a shown list once it has some.
    std::vector<std::string> itemsOf(const std::string& list) {
        // The wait's result is ignored because the list is read again below: one that stays empty
        // or never shows gives no items, and the caller's own check reports it.
        app_.waitFor([&](const Json&) {
            auto l = app_.shown(list);
            return l && !e2eItems(*l).empty();
        });
        auto l = app_.shown(list);
        return l ? e2eItems(*l) : std::vector<std::string>{};
    }

    // 32 hex digits, the text form of a 16-byte key.
    const std::string key_ = "00112233445566778899aabbccddeeff";
    RavoduProcess server_;
    E2eProgram app_;
};

// The INFO lines of the license data, as the server hands them out.
std::vector<std::string> infoLines(const std::string& data) {
    std::vector<std::string> lines;
    std::istringstream in(data);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("INFO: "))
            lines.push_back(line.substr(6));
    return lines;
}

// The first page shows the chosen server's information, and nothing asks the user anything.
TEST_F(Program, OpensOnTheFirstPage) {
    ASSERT_TRUE(app_.waitShown("lic_notebook"));
    // Pages count from 1 here; the default 0 makes a notebook without a page number fail.
    EXPECT_EQ(1, app_.shown("lic_notebook")->value("page", 0));
    const std::vector<std::string> info = infoLines(demoData());
    // Guards the comparison below: with no INFO lines in the data, an empty list would match an
    // empty expectation.
    ASSERT_EQ(info.size(), 3u);
    // The result is not checked, because the comparison after it fails with both lists printed.
    app_.waitFor([&](const Json&) { return itemsOf("vora_display_list") == info; });
    EXPECT_EQ(itemsOf("vora_display_list"), info);
    EXPECT_EQ(app_.shownBoxes(), std::vector<std::string>{});
    app_.screenshot("start");
}

TEST_F(Program, GeneratesTheServerInformationRequest) {
    ASSERT_TRUE(app_.clickTab("lic_notebook", "Request a License"));
    ASSERT_TRUE(app_.typeInto("infofile_company", "Northwind Engineering"));
    ASSERT_TRUE(app_.typeInto("infofile_email", "it@northwind.example"));
    ASSERT_TRUE(app_.typeInto("infofile_phone", "+44 20 7946 0000"));
    ASSERT_TRUE(app_.clickButton("GENERATE"));
    // The folder chooser opens in the working directory; accepting it saves there.
    if (!app_.answerWindow("Save VORA_SERVER_INFO to ...", "Return")) {
        // Before failing, every window with a caption or title and every line of the page is
        // reported, to show what came up in place of the chooser.
        for (const Json& w : app_.windows())
            if (w.contains("caption") || w.contains("title"))
                ADD_FAILURE() << w.dump();
        for (const std::string& line : itemsOf("infofile_display_list"))
            ADD_FAILURE() << line;
        FAIL() << "no chooser";
    }
    // The program runs with its private home as the working directory, so the accepted chooser
    // saves there.
    const std::string saved = app_.home + "/VORA_SERVER_INFO";
    // The file is opened only after this text shows, not straight after the key press.
    ASSERT_TRUE(app_.waitFor([&](const Json&) {
        return contains(itemsOf("infofile_display_list"), "EMAIL YOUR REQUEST");
    }));
    const std::vector<std::string> lines = itemsOf("infofile_display_list");
    EXPECT_TRUE(contains(lines, "SUBJECT: License Request for Northwind Engineering"));
    std::ifstream file(saved);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("Northwind Engineering")) << text.str();
    EXPECT_NE(std::string::npos, text.str().find("it@northwind.example"));
    app_.screenshot("request");
}

// The row of the first item containing part, or 0.
int rowOf(const std::vector<std::string>& items, const std::string& part) {
    // Counts from 1, as clickListRow() does, which leaves 0 free for "not found": a match at index
    // 3 gives 4.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].find(part) != std::string::npos)
            return static_cast<int>(i) + 1;
    return 0;
}

// Follows one job from the list to its end: find bob's row, select it, press the button, and see
// the list come back without him.
TEST_F(Program, ListsTheLicensesInUseAndEndsAJob) {
    ASSERT_TRUE(app_.clickButton("Licenses In Use"));
    ASSERT_TRUE(
        app_.waitFor([&](const Json&) { return contains(itemsOf("vora_display_list"), "alice"); }));
    std::vector<std::string> jobs = itemsOf("vora_display_list");
    // The first item is the heading of the running jobs, not a job.
    EXPECT_EQ("RUNNING", jobs.front());
    EXPECT_TRUE(contains(jobs, "WAITING"));
    EXPECT_TRUE(contains(jobs, "erin"));
    // With its quotes the text matches only a whole JSON string, in any window of the description.
    // Whether the button is shown is checked by clickButton() below.
    ASSERT_TRUE(app_.waitFor([&](const Json& ws) {
        return ws.dump().find("\"Delete Item\"") != std::string::npos;
    })) << "the delete button shows with the jobs";
    app_.screenshot("licenses-in-use");

    const int bob = rowOf(jobs, "bob");
    ASSERT_GT(bob, 0);
    ASSERT_TRUE(app_.clickListRow("vora_display_list", bob));
    // The click reaches the program as an event of its own, so the selection is confirmed before
    // the button is pressed. Comparing with the array [bob] requires that this row alone is
    // selected.
    ASSERT_TRUE(app_.waitFor([&](const Json&) {
        auto l = app_.shown("vora_display_list");
        return l && (*l)["selected"] == Json::array({bob});
    })) << "the job line is selected";
    ASSERT_TRUE(app_.clickButton("Delete Item"));
    EXPECT_TRUE(app_.waitFor([&](const Json&) {
        const auto now = itemsOf("vora_display_list");
        // Requiring alice as well keeps an empty or half-filled list from passing as success.
        return contains(now, "alice") && !contains(now, "bob");
    })) << "the list is shown again without the ended job";
}

// Goes from the summary to one product's details and back, all within the same list window, so
// each step is recognised by text that belongs to the view it waits for.
TEST_F(Program, ShowsAVendorsProductAndGoesBack) {
    ASSERT_TRUE(app_.clickTab("lic_notebook", "Vendor Licences"));
    ASSERT_TRUE(app_.clickButton("Vendor License Summary"));
    ASSERT_TRUE(app_.waitFor(
        [&](const Json&) { return contains(itemsOf("vendor_display_list"), "tessaly_cad"); }));
    app_.screenshot("vendor-licences");
    const int cad = rowOf(itemsOf("vendor_display_list"), "tessaly_cad");
    ASSERT_TRUE(app_.clickListRow("vendor_display_list", cad));
    ASSERT_TRUE(app_.waitFor(
        [&](const Json&) { return contains(itemsOf("vendor_display_list"), "Borrowing"); }));
    const std::vector<std::string> details = itemsOf("vendor_display_list");
    EXPECT_TRUE(contains(details, "Version: 2025.1"));
    // The way back is a row of the list and not a button, so it is looked up and clicked like a
    // product.
    const int back = rowOf(details, "<-- BACK");
    ASSERT_GT(back, 0);
    app_.screenshot("product-details");
    ASSERT_TRUE(app_.clickListRow("vendor_display_list", back));
    EXPECT_TRUE(app_.waitFor([&](const Json&) {
        const auto now = itemsOf("vendor_display_list");
        // The product must be listed and the details gone; either alone could be true of a view
        // that has not changed over yet.
        return contains(now, "tessaly_cad") && !contains(now, "Borrowing");
    }));
}

// Ctrl+Q and Ctrl+W, pressed in the window, end the program as its close box does when nothing
// keeps it open.
class ClosingKey : public Program, public testing::WithParamInterface<const char*> {};

TEST_P(ClosingKey, EndsTheProgram) {
    // A filled list shows the program has finished starting, so the key meets a window ready to
    // take it.
    ASSERT_FALSE(itemsOf("vora_display_list").empty()) << "the program did not start up";
    ASSERT_TRUE(app_.clickButton("Server Info")); // the keys go to the window under the pointer
    app_.key(GetParam());
    // No close request is sent here: waitEnd() gives -1 if the key did nothing. The fixture's
    // stop() afterwards finds the program ended and returns the same status.
    EXPECT_EQ(0, app_.waitEnd()) << GetParam() << " left the program running";
}

// Test names may hold only letters, digits and underscores, so the first five characters are cut:
// "ctrl+q" becomes "q".
INSTANTIATE_TEST_SUITE_P(Keys, ClosingKey, testing::Values("ctrl+q", "ctrl+w"),
                         [](const auto& info) { return std::string(info.param).substr(5); });

// The installer, as a user who downloaded it runs it: the desktop's folder opener is a stand-in
// that notes what it was asked to open.
class Installer : public testing::Test {
  protected:
    void SetUp() override {
        work_ = std::filesystem::path(make_temp_dir());
        std::filesystem::create_directories(work_ / "bin");
        std::ofstream opener(work_ / "bin" / "xdg-open");
        // Each call appends its first argument as a line to the file "opened", which the test
        // reads later.
        opener << "#!/bin/sh\necho \"$1\" >> " << (work_ / "opened").string() << "\n";
        // Closed before the program starts, so the script is fully written, and not still open for
        // writing, when it is run.
        opener.close();
        std::filesystem::permissions(work_ / "bin" / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        ASSERT_TRUE(app_.start(VORA_INSTALLER, {"PATH=" + (work_ / "bin").string() + ":" +
                                                (path != nullptr ? path : "/usr/bin:/bin")}));
    }
    void TearDown() override {
        // The program is stopped before the folder it extracts to is removed.
        EXPECT_EQ(0, app_.stop());
        std::filesystem::remove_all(work_);
    }
    std::filesystem::path work_;
    E2eProgram app_;
};

TEST_F(Installer, ExtractsItsFilesIntoADirectory) {
    ASSERT_TRUE(app_.waitShown("archive_display_list"));
    const std::vector<std::string> items = e2eItems(*app_.shown("archive_display_list"));
    EXPECT_TRUE(contains(items, "RAVODU.EXE"));
    EXPECT_TRUE(contains(items, "  YES"));
    EXPECT_FALSE(app_.shown("lic_notebook")) << "the installer role has no notebook";
    app_.screenshot("installer");
    // Lies inside the work folder, so the fixture removes the extracted files too.
    const std::filesystem::path target = work_ / "extracted";
    std::filesystem::create_directories(target);
    ASSERT_TRUE(app_.typeInto("archive_extract_dir", target.string()));
    ASSERT_TRUE(app_.clickButton("Extract"));
    // The files are checked only after this box reports the end of the extraction.
    const auto text = app_.waitBox("RAVODU ARCHIVE EXTRACTION SUCCESSFUL");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ("There were no errors reported during extraction", *text);
    ASSERT_TRUE(app_.answerBox("RAVODU ARCHIVE EXTRACTION SUCCESSFUL"));
    for (const char* file : {"RAVODU.EXE", "vora-license-info", "voralic", "server_data.sample"})
        EXPECT_TRUE(std::filesystem::exists(target / file)) << file;
    // Existing is not enough for the server program: its owner must also be able to run it.
    EXPECT_TRUE((std::filesystem::status(target / "RAVODU.EXE").permissions() &
                 std::filesystem::perms::owner_exec) != std::filesystem::perms::none);
    // The opener is a separate process that may finish after the box is answered, so its note is
    // polled for. While the file is missing or empty, getline fails and the wait goes on.
    EXPECT_TRUE(app_.waitFor([&](const Json&) {
        std::ifstream opened(work_ / "opened");
        std::string line;
        return std::getline(opened, line) && !line.empty();
    })) << "the folder is opened for the user";
}

// The program run from an installation directory of its own, beside RAVODU.EXE and a license
// file, as the package installs it; the service is the private systemd instance's.
class Installed : public testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        dir_ = fs::path(make_temp_dir());
        fs::copy_file(VORA_PROGRAM, dir_ / "vora-license-info");
        fs::copy_file(VORA_RAVODU, dir_ / "RAVODU.EXE");
        std::string data = demoData();
        const std::string port = "PORT: 31010";
        // The installed service gets a free port of its own, so it clashes neither with a server
        // on 31010 nor with the one started below. The demo data must contain this exact text:
        // replace() throws when find() comes back empty-handed.
        data.replace(data.find(port), port.size(), "PORT: " + std::to_string(FreeLoopbackPort()));
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // before the program starts.
        std::ofstream(dir_ / "server_data") << data;
        // This server answers the program's license pages; the service under test is another
        // process, started from the page.
        ASSERT_TRUE(server_.start(demoData()));
        ASSERT_TRUE(
            app_.start((dir_ / "vora-license-info").string(),
                       {"VORA_LICENSE_SERVER=" + std::to_string(server_.port) + "@localhost"}));
    }
    void TearDown() override {
        EXPECT_EQ(0, app_.stop());
        std::filesystem::remove_all(dir_);
    }
    // Presses a button and answers the box it brings; the box's text.
    std::string pressAndAnswer(const std::string& button, const std::string& caption) {
        // EXPECT and not ASSERT, because googletest's ASSERT macros work only in functions
        // returning void.
        EXPECT_TRUE(app_.clickButton(button)) << button;
        // Twice the usual wait, since the box comes only after the service operation has finished.
        const auto text = app_.waitBox(caption, 30000);
        if (!text)
            for (const Json& w : app_.windows())
                if (w.contains("caption"))
                    ADD_FAILURE() << button << ": box " << w.dump();
        EXPECT_TRUE(text.has_value()) << button << ": no box " << caption;
        EXPECT_TRUE(app_.answerBox(caption));
        // Without a box the result is "", which fails the caller's comparison as well.
        return text.value_or("");
    }
    bool statusShows(const std::string& part) {
        // The list is read directly and not through itemsOf(), whose own wait would nest inside
        // this one.
        return app_.waitFor(
            [&](const Json&) {
                auto l = app_.shown("service_display_list");
                return l && contains(e2eItems(*l), part);
            },
            20000);
    }
    RavoduProcess server_;
    std::filesystem::path dir_;
    E2eProgram app_;
};

// Takes the service through its whole life. Each button needs the state the step before left
// behind, so the states between are asserted and a wrong one ends the test, while a wrong box text
// only records a failure.
TEST_F(Installed, ServicePageInstallsStartsStopsAndUninstalls) {
    ASSERT_TRUE(app_.clickTab("lic_notebook", "RAVODU Service for Windows"));
    ASSERT_TRUE(statusShows("NOT FOUND--"));
    EXPECT_EQ("Service Successfully Installed.", pressAndAnswer("Install", "SUCCESS"));
    ASSERT_TRUE(statusShows("STOPPED"));
    // Cuts the directory and its slash from the path: for "/tmp/x/RAVODU.EXE" in "/tmp/x", 6 + 1
    // characters go and "RAVODU.EXE" is left.
    EXPECT_TRUE(statusShows((dir_ / "RAVODU.EXE").string().substr(dir_.string().size() + 1)));
    EXPECT_EQ("Service Successfully Started.", pressAndAnswer("Start", "SUCCESS"));
    ASSERT_TRUE(statusShows("RUNNING"));
    app_.screenshot("service");
    EXPECT_EQ("Service Has Been Stopped.", pressAndAnswer("Stop", "SUCCESS"));
    ASSERT_TRUE(statusShows("STOPPED"));
    EXPECT_EQ("Service Successfully Uninstalled.", pressAndAnswer("Uninstall", "SUCCESS"));
    // Back to the state at the start, so the systemd instance keeps no service pointing into the
    // folder that is about to be removed.
    EXPECT_TRUE(statusShows("NOT FOUND--"));
}

} // namespace
