// The main form of the license manager: its frame, the notebook and what moves between pages.
#include "app/app_state.h"
#include "app/installer/payload_archive.h"
#include "app/main_form.h"
#include "app/manager_notebook.h"
#include "app/servers/server_pages.h"
#include "app/test_hooks.h"
#include "build_info.h"
#include "builder/form_builder.h"
#include "manager_world.h"
#include "platform/environment.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"

#include <wx/frame.h>

#include <cstdlib>

namespace {

using Lines = std::vector<std::string>;

// Null both when the program has no main widget and when that widget's window is not a wxFrame, so
// the single check in SetUp covers both cases.
wxFrame* mainFrame() {
    qzHandle main = qzGetApp()->mainWidget;
    return main ? dynamic_cast<wxFrame*>(main->window) : nullptr;
}

// Raised by the hook that SetUp installs and set back to 0 before each MainFormTest, so a test
// reads its own count.
int serviceRefreshes = 0;

// The tests share one running form, so TearDown must put back what a test moved, or the next one
// would start on another page or with another server chosen.
class MainFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but googletest still runs TearDown.
        ASSERT_NE(mainFrame(), nullptr);
        ServiceStatusRefresh = [] { ++serviceRefreshes; };
        serviceRefreshes = 0;
    }
    void TearDown() override {
        // The page is turned before the selection is set: turning between the server pages carries
        // the choice along, so a choice left on page 2 would otherwise replace the 2 set below.
        TurnToPage(1);
        AppState& app = TheAppState();
        app.voraServerList->SetSelection(app.voraServerList, 2);
        app.serviceJustStarted = false;
        // Puts the refusing port back, so that "localhost" again reaches nobody after a test
        // pointed it at the member server.
        platform_set_env("VORA_LICENSE_SERVER_PORT", std::to_string(World().refusing.port).c_str(),
                         true);
    }
};

TEST_F(MainFormTest, OpensOnTheFirstPageFilledWithTheChosenServersInformation) {
    ASSERT_BUILDER_LIVE();
    wxFrame* frame = mainFrame();
    EXPECT_EQ(std::string("VORA License Info - Version ") + kBuildVersion + " (" + kBuildDate + ")",
              frame->GetTitle().ToStdString());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame, qzGetApp()->GetTopWindow());
    AppState& app = TheAppState();
    EXPECT_EQ(app.notebook->GetPage(app.notebook), 1);
    // "localhost" answers nobody; the server named in the environment is item 2.
    EXPECT_EQ(app.voraServerList->GetSelection(app.voraServerList), 2);
    EXPECT_EQ(app.vendorServerList->GetSelection(app.vendorServerList), 2);
    // The display holds the chosen server's two INFO texts without their prefix; its HOST, SUMMARY
    // and other lines do not appear here.
    const Lines info{"chosen server", "SERVER 2: " + World().text(World().member)};
    EXPECT_EQ(Shown(app.voraDisplay), info);
    EXPECT_EQ(Shown(app.vendorDisplay), info);
    EXPECT_EQ(app.archiveTable, nullptr);
}

// A server line of the information names the server the next request goes to, once.
TEST_F(MainFormTest, TheOverrideServerFillsBothListsAndIsUsedOnce) {
    AppState& app = TheAppState();
    // The lists still have item 2 chosen, so "member server" can come only from the override.
    app.serverOverride = World().text(World().member);
    // Shown beforehand, so that the last check proves that ShowServerInfo hides it.
    app.deleteButton->Show(app.deleteButton);
    ShowServerInfo();
    EXPECT_TRUE(app.serverOverride.empty());
    EXPECT_EQ(Shown(app.voraDisplay), Lines{"member server"});
    EXPECT_EQ(Shown(app.vendorDisplay), Lines{"member server"});
    EXPECT_EQ(SimpleIsShown("vora_delete"), 0);
}

TEST_F(MainFormTest, TheClientAreaIsTheSizeTheBuilderComputed) {
    const SimpleWidget* form = SimpleState().widgets.front().get();
    // The client size leaves out the title bar and borders, which the form's own width and height
    // do not include.
    const wxSize client = mainFrame()->GetClientSize();
    EXPECT_NE(form->width(), 500);
    EXPECT_EQ(client.GetWidth(), form->width());
    EXPECT_EQ(client.GetHeight(), form->height());
}

TEST_F(MainFormTest, TheServerChoiceAndTextGoWithTheUserBetweenTheServerPages) {
    AppState& app = TheAppState();
    // SpecifyServer writes to the server page in front, which has to be page 1 here.
    SpecifyServer("31999@typed.example");
    TurnToPage(2);
    EXPECT_EQ(app.vendorServerList->GetSelection(app.vendorServerList),
              static_cast<int>(app.vendorServerList->items.size()));
    EXPECT_EQ(app.vendorServerText->GetText(app.vendorServerText), "31999@typed.example");

    // The way back uses another item and another text, so values left over from the first turn
    // could not pass.
    app.vendorServerList->SetSelection(app.vendorServerList, 1);
    app.vendorServerText->SetText(app.vendorServerText, "back again");
    TurnToPage(1);
    EXPECT_EQ(app.voraServerList->GetSelection(app.voraServerList), 1);
    EXPECT_EQ(app.voraServerText->GetText(app.voraServerText), "back again");
    // TearDown restores the selection but not the text, so the test empties it itself.
    app.voraServerText->SetText(app.voraServerText, "");
}

TEST_F(MainFormTest, AfterTheServiceStartedLeavingItsPageShowsLocalhostOnce) {
    ASSERT_BUILDER_LIVE();
    AppState& app = TheAppState();
    // "localhost" now reaches the member server.
    platform_set_env("VORA_LICENSE_SERVER_PORT", std::to_string(World().member.port).c_str(), true);
    TurnToPage(3);
    // Set while page 3 is in front, because leaving that page is what uses up the flag; page 4
    // then shows that the lists change even when the user does not go to a server page.
    app.serviceJustStarted = true;
    TurnToPage(4);
    EXPECT_FALSE(app.serviceJustStarted);
    EXPECT_EQ(app.voraServerList->GetSelection(app.voraServerList), 1);
    EXPECT_EQ(app.vendorServerList->GetSelection(app.vendorServerList), 1);
    EXPECT_EQ(Shown(app.voraDisplay), Lines{"member server"});

    // Without a new start the next visit leaves the lists alone.
    app.voraDisplay->ClearItems(app.voraDisplay);
    // The display is empty and the flag false, so a refill during either turn would leave lines
    // for the check below to find.
    TurnToPage(3);
    TurnToPage(1);
    EXPECT_TRUE(Shown(app.voraDisplay).empty());
}

// The turns 3, 4, 3, 2 give the counts 1, 1, 2, 2: entering page 3 counts, leaving it does not.
TEST_F(MainFormTest, EnteringTheServicePageRefreshesTheStatusFromAnyPage) {
    TurnToPage(3);
    EXPECT_EQ(serviceRefreshes, 1);
    TurnToPage(4);
    TurnToPage(3);
    EXPECT_EQ(serviceRefreshes, 2);
    TurnToPage(2);
    EXPECT_EQ(serviceRefreshes, 2);
}

// Finding an archive it cannot read means nothing was installed: the program says so and ends
// with a failure code.
TEST(PayloadArchive, AnArchiveThatCannotBeOpenedEndsTheProgramWithAFailure) {
    // The same in the child, whose home differs; nothing is ever made there.
    const std::string path = "/nonexistent/vora-license-setup";
    // OpenArchiveFile ends the process it runs in, so it is called in a child, and the test reads
    // the exit code and the message boxes from the result.
    qzChildResult child = qzRunInChild("open", [&] { OpenArchiveFile(path.c_str()); });
    EXPECT_NE(child.exitCode, 0);
    EXPECT_NE(child.exitCode, -1);
    ASSERT_BUILDER_LIVE();
    // Must stop the test on failure, since the next lines index the first box.
    ASSERT_EQ(child.boxes.size(), 1u);
    EXPECT_EQ(child.boxes[0].title, "CANNOT OPEN ARCHIVE!");
    EXPECT_EQ(child.boxes[0].text, "Open failed for:\n" + path);
}

} // namespace
