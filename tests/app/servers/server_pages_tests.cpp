// The server browser pages against the stand-in server and scripted peers.
#include "app/app_state.h"
#include "app/page_list.h"
#include "app/servers/server_handlers.h"
#include "app/servers/server_pages.h"
#include "app/servers/vendor_details.h"
#include "builder/form_builder.h"
#include "manager_world.h"
#include "platform/user_name.h"

#include <chrono>
#include <cstdlib>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

const std::string kTooMany = "SERVER ERROR: Too many servers specified\n"
                             "Use (a b c) to specify a redundant server";

// The low byte comes first whatever the machine's own order: 236 is 0x00EC and gives EC 00.
Bytes code(uint16_t c) {
    return {static_cast<unsigned char>(c & 0xff), static_cast<unsigned char>(c >> 8)};
}

// The length in front counts the closing zero byte but not itself: "AB" becomes 03 00 41 42 00. It
// has 16 bits, so a text has to stay below 65535 characters.
void addItem(Bytes& b, const std::string& text) {
    Bytes len = code(static_cast<uint16_t>(text.size() + 1));
    b.insert(b.end(), len.begin(), len.end());
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

Bytes vendorMessage(const std::string& vendor, const std::string& customer) {
    Bytes m = code(236);
    addItem(m, "VENDOR=" + vendor);
    addItem(m, "CUSTOMER=" + customer);
    addItem(m, "FILE=f.lic");
    return m;
}

Bytes productMessage(const std::string& product, const std::string& expire,
                     const std::string& description) {
    Bytes m = code(237);
    addItem(m, "PRODUCT=" + product);
    addItem(m, "EXPIRE=" + expire);
    addItem(m, "DESCRIPTION=" + description);
    return m;
}

std::string peerText(const FakePeer& peer) {
    return std::to_string(peer.port) + "@127.0.0.1";
}

// Only 1 counts as shown; any other answer, such as one for a name not found, reads as not shown.
bool isShown(const SimpleWidget* w) {
    return SimpleIsShown(w->name.c_str()) == 1;
}

class ServerPagesTest : public ::testing::Test {
  protected:
    AppState& app = TheAppState();
    // A failed assertion here keeps the test body from running, but TearDown still runs.
    void SetUp() override { ASSERT_BUILDER_LIVE(); }
    // The page shows the chosen server's information again, as it did at start-up: where all
    // the tests share one program (on Windows), the ones after look at it.
    void TearDown() override {
        // The choice is reset first, because the request that follows goes to whatever server is
        // chosen at that moment.
        ResetServerChoice();
        ShowServerInfo();
    }
    // Leaves one known line in the list, so a test can tell whether an action refilled it.
    void mark(SimpleWidget* list) {
        list->ClearItems(list);
        list->InsertItem(list, 0, "before");
    }
};

TEST_F(ServerPagesTest, TwoServersInTheTextAreRefusedARedundantGroupIsOne) {
    SpecifyServer("1@a 2@b");
    EXPECT_EQ(BoxesDuring(ShowServerInfo), Lines{kTooMany});

    const ManagerWorld& w = World();
    // The parentheses make the three entries one redundant server, even when all of them name the
    // same one. Without them, two entries are already too many.
    SpecifyServer("(" + w.text(w.member) + " " + w.text(w.member) + " " + w.text(w.member) + ")");
    EXPECT_TRUE(BoxesDuring(ShowServerInfo).empty());
    EXPECT_EQ(Shown(app.voraDisplay), Lines{"member server"});
}

TEST_F(ServerPagesTest, AnEmptyTextRequestsNothing) {
    mark(app.voraDisplay);
    SpecifyServer("");
    // All three requests are tried on the same marked list. Neither a box nor a changed line may
    // come of them.
    for (void (*action)() : {ShowServerInfo, ShowLicenseSummary, ShowLicensesInUse}) {
        EXPECT_TRUE(BoxesDuring(action).empty());
        EXPECT_EQ(Shown(app.voraDisplay), Lines{"before"});
    }
}

TEST_F(ServerPagesTest, AServerWithoutInformationSaysItMayBeTooOld) {
    SpecifyServer(World().text(World().silent));
    EXPECT_TRUE(BoxesDuring(ShowServerInfo).empty());
    const Lines expected{"No server information available.", "Server version may be too old."};
    EXPECT_EQ(Shown(app.voraDisplay), expected);
    // One request fills the lists of both pages, so the vendor page shows the same two lines.
    EXPECT_EQ(Shown(app.vendorDisplay), expected);
}

TEST_F(ServerPagesTest, EmptyJobListsShowTheDeleteButtonAndInformationHidesIt) {
    // This server has no jobs, so the button appears with the view of licenses in use and not with
    // the presence of a job to delete.
    SpecifyServer(World().text(World().member));
    ShowServerInfo();
    EXPECT_FALSE(isShown(app.deleteButton));
    EXPECT_TRUE(BoxesDuring(ShowLicensesInUse).empty());
    EXPECT_EQ(Shown(app.voraDisplay),
              (Lines{"RUNNING", "   No entries.", "WAITING", "   No entries."}));
    EXPECT_TRUE(isShown(app.deleteButton));
    ShowLicenseSummary();
    EXPECT_FALSE(isShown(app.deleteButton));
}

TEST_F(ServerPagesTest, DeleteNeedsASelectedJobLine) {
    SpecifyServer(World().text(World().member));
    ShowLicensesInUse();
    // Nothing selected: nothing happens.
    EXPECT_TRUE(BoxesDuring(DeleteSelectedJob).empty());
    // Positions count from 1 here, while the items vector counts from 0.
    app.voraDisplay->SelectItem(app.voraDisplay, 1, 1); // "RUNNING"
    EXPECT_EQ(BoxesDuring(DeleteSelectedJob), Lines{"USER ERROR: Not a license"});
}

TEST_F(ServerPagesTest, TheJobsAreListedAgainAfterTheServerRefusedToEndOne) {
    ShowLicensesInUse();
    ASSERT_EQ(Shown(app.voraDisplay).size(), 4u);
    // Row 2 is the one running job, between RUNNING and WAITING. It belongs to another user, so
    // the server refuses to end it.
    app.voraDisplay->SelectItem(app.voraDisplay, 2, 1);
    // This line exists only in the widget. Its absence afterwards shows that the list was fetched
    // again and not merely left as it was.
    app.voraDisplay->InsertItem(app.voraDisplay, 0, "stale");
    EXPECT_EQ(
        BoxesDuring(DeleteSelectedJob),
        Lines{"KILL ERROR: Permission denied\n  You are not authorized to terminate this job."});
    const Lines relisted{"RUNNING",
                         "    4312@ws-other         someone   cad              Mon Jan  5 09:07",
                         "WAITING", "   No entries."};
    EXPECT_EQ(Shown(app.voraDisplay), relisted);
}

TEST_F(ServerPagesTest, ProductDetailsAndBackToTheVendorSummary) {
    app.notebook->SetPage(app.notebook, 2);
    SimpleWidget* list = app.vendorDisplay;
    ShowVendorSummary();
    const Lines summary = Shown(list);
    ASSERT_GE(summary.size(), 2u);
    EXPECT_EQ(summary[0], "tessaly 'Northwind' (t.lic)");
    // The product row carries its vendor's name as its value, which gives the click below the
    // vendor for the details.
    ASSERT_EQ(list->items[1].value, "tessaly");

    ClickItem(list, 2);
    EXPECT_EQ(Shown(list), (Lines{"VENDOR:tessaly PRODUCT:cad", "", "Licenses: 10 floating",
                                  "Version: 2025.1", "", "<-- BACK"}));
    EXPECT_EQ(list->items.back().value, "BACK");
    // The details have six lines and BACK is the last, so this click has to restore the summary
    // line for line.
    ClickItem(list, 6);
    EXPECT_EQ(Shown(list), summary);
}

TEST_F(ServerPagesTest, AVendorNameLongerThan31CharactersStillFindsItsProducts) {
    app.notebook->SetPage(app.notebook, 2);
    SimpleWidget* list = app.vendorDisplay;
    ShowVendorSummary();
    const std::string vendor(40, 'v');
    // Stays 0 when no row carries the vendor. Rows count from 1, so 0 can never be a real one.
    int product = 0;
    for (size_t i = 0; i < list->items.size(); ++i)
        if (list->items[i].value == vendor)
            product = static_cast<int>(i) + 1;
    ASSERT_NE(product, 0);
    ClickItem(list, product);
    EXPECT_EQ(Shown(list).front(), "VENDOR:" + vendor + " PRODUCT:mesh");
}

TEST_F(ServerPagesTest, AProductBeforeAnyVendorHasNoKeyAndALongLineIsCut) {
    app.notebook->SetPage(app.notebook, 2);
    // A full 512-byte message whose line, padded, comes to 512 characters.
    const Bytes orphan = productMessage("p", std::string(23, 'e'), std::string(450, 'D'));
    ASSERT_EQ(orphan.size(), 512u);
    // The product comes before the vendor message, so no vendor is known when its line is made and
    // the line gets no value.
    FakePeer peer({{framed(orphan)}, {framed(vendorMessage("wide", "Cust"))}, {framed(code(207))}});
    SpecifyServer(peerText(peer));
    EXPECT_TRUE(BoxesDuring(ShowVendorSummary).empty());
    peer.join();
    SimpleWidget* list = app.vendorDisplay;
    ASSERT_EQ(list->items.size(), 2u);
    EXPECT_FALSE(list->items[0].value);
    EXPECT_TRUE(list->items[0].label.starts_with("   p   "));
    // One less than the 512 characters of the uncut line.
    EXPECT_EQ(list->items[0].label.size(), 511u);
    EXPECT_EQ(list->items[1].label, "wide 'Cust' (f.lic)");

    // The orphan is only looked at as a server line: nothing is requested.
    const Lines before = Shown(list);
    EXPECT_TRUE(BoxesDuring([&] { ClickItem(list, 1); }).empty());
    EXPECT_EQ(Shown(list), before);
}

TEST_F(ServerPagesTest, AMemberLineShowsThatServerAndTheMenusKeepTheirChoice) {
    ShowServerInfo();
    ASSERT_EQ(Shown(app.voraDisplay).size(), 2u);
    ClickItem(app.voraDisplay, 2); // "SERVER 2: port@127.0.0.1"
    EXPECT_EQ(Shown(app.voraDisplay), Lines{"member server"});
    EXPECT_EQ(Shown(app.vendorDisplay), Lines{"member server"});
    // The clicked server is used for that one request only: the menu still stands on item 2 and
    // the override is empty again.
    EXPECT_EQ(app.voraServerList->GetSelection(app.voraServerList), 2);
    EXPECT_TRUE(app.serverOverride.empty());
    // The next request goes to the chosen server again.
    ShowServerInfo();
    EXPECT_EQ(Shown(app.voraDisplay).front(), "chosen server");
}

TEST_F(ServerPagesTest, ChoosingAServerShowsItsInformationSpecifyingOneWaitsForText) {
    mark(app.voraDisplay);
    SimpleWidget* menu = app.voraServerList;
    // "Specify a Server" is the last item, and as positions count from 1 its number equals the
    // size.
    const int specify = static_cast<int>(menu->items.size());
    EXPECT_TRUE(BoxesDuring([&] { ChooseItem(menu, specify); }).empty());
    EXPECT_EQ(Shown(app.voraDisplay), Lines{"before"});
    EXPECT_TRUE(isShown(app.voraServerText));
    ChooseItem(menu, 2);
    EXPECT_FALSE(isShown(app.voraServerText));
    EXPECT_EQ(Shown(app.voraDisplay).front(), "chosen server");
}

// "Delete Item" far down a long list: the jobs are listed again from where the user was, not
// from the top.
TEST_F(ServerPagesTest, DeletingAJobKeepsTheListWhereItWas) {
    const std::string me = platform_user_name(); // whose jobs this program may end
    std::string data = "HOST: 127.0.0.1\n";
    for (int pid = 1000; pid < 1400; ++pid)
        data += "RUN: " + me + " | ws-" + std::to_string(pid) + " | " + std::to_string(pid) +
                " | cad | Mon Jan  5 09:07\n";
    RavoduProcess jobs;
    ASSERT_TRUE(jobs.start(data, {}, kTestJobEndKey)) << jobs.log();
    SpecifyServer(World().text(jobs));
    SimpleWidget* list = app.voraDisplay;
    ShowLicensesInUse();
    ASSERT_EQ(list->items.size(), 403u); // RUNNING, 400 jobs, WAITING, "No entries."
    const int top = 250;
    ScrollToItem(list, top);
    // Scrolling may take effect only as events are handled, so the position is waited for before
    // it is relied on.
    ASSERT_TRUE(qzWaitFor([&] { return TopItem(list) == top; })) << TopItem(list);
    // Row 255, whose label is items[254]. When its job ends, the following job moves up into that
    // row, so the label found there afterwards has to differ.
    const int row = top + 5;
    const std::string deleted = list->items[row - 1].label;
    ClickItem(list, row);
    EXPECT_TRUE(BoxesDuring(DeleteSelectedJob).empty());
    ASSERT_EQ(list->items.size(), 402u) << "the job did not end";
    EXPECT_NE(Shown(list)[row - 1], deleted);
    // Two rows of play are allowed, as the list is refilled and scrolled back; a list that jumped
    // to the top would be off by about 250.
    EXPECT_TRUE(qzWaitFor([&] { return std::abs(TopItem(list) - top) <= 2; }))
        << "the list shows from row " << TopItem(list) << ", it showed from " << top;
}

TEST_F(ServerPagesTest, ARefusedConnectionSaysWhichServer) {
    const std::string text = std::to_string(World().refusing.port) + "@127.0.0.1";
    SpecifyServer(text);
    // The box repeats the server text as it was typed, port included.
    EXPECT_EQ(BoxesDuring(ShowServerInfo), Lines{"SERVER ERROR: Failed to open server\n" + text});
}

} // namespace
