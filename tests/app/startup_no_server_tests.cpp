// Start-up when no license server answers: the user is asked to name one, once.
#include "app/app_state.h"
#include "app/main_form.h"
#include "builder/form_builder.h"
#include "fake_peer.h"
#include "platform/environment.h"
#include "tests/support/gui/gui_harness.h"

#include <cstdlib>
#include <filesystem>

namespace {

RefusingPort& refusing() {
    static RefusingPort port;
    return port;
}

qzHandle buildWithoutServers(qzHandle parent) {
    const std::string home = qzTestHome();
    platform_unset_env("VORA_LICENSE_SERVER");
    platform_set_env("VORA_FILE", (home + "/no_vora_file").c_str(), true);
    std::filesystem::create_directories(home + "/security");
    platform_set_env("VORA_SECURITY_DIR", (home + "/security").c_str(), true);
    platform_set_env("VORA_LICENSE_SERVER_PORT", std::to_string(refusing().port).c_str(), true);
    return BuildMainForm(parent);
}

const bool useForm = (qzTestMainForm = buildWithoutServers, true);

TEST(StartupWithoutServers, BothMenusAskForAServerAndNothingIsRequested) {
    ASSERT_TRUE(useForm);
    // The boxes of start-up, before any test ran.
    const std::vector<qzTestBox> startup = qzTestBoxes();
    SimpleMessage("PROBE", "is a box shown", nullptr);
    ASSERT_GT(qzTestBoxes().size(), startup.size()) << "message boxes are not shown";
    ASSERT_EQ(startup.size(), 1u);
    EXPECT_EQ(startup[0].title, "NO SERVERS FOUND");
    EXPECT_EQ(startup[0].text, "No Servers Found\nPlease Specify a Server");
    AppState& app = TheAppState();
    ASSERT_NE(app.voraServerList, nullptr);
    ASSERT_EQ(app.voraServerList->items.size(), 2u);
    EXPECT_EQ(app.voraServerList->items[0].label, "localhost");
    EXPECT_EQ(app.voraServerList->items[1].label, "Specify a Server");
    EXPECT_EQ(app.voraServerList->GetSelection(app.voraServerList), 2);
    EXPECT_EQ(app.vendorServerList->GetSelection(app.vendorServerList), 2);
    EXPECT_TRUE(app.voraDisplay->items.empty());
    EXPECT_TRUE(app.vendorDisplay->items.empty());
}

} // namespace
