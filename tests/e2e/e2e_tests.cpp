// The program as a user meets it, against the stand-in server and a private systemd user
// instance. Each test starts the built program in a process of its own.
#include "tests/e2e/e2e_program.h"
#include "tests/ravodu/ravodu_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

std::string demoData() {
    std::ifstream in(VORA_DEMO_DATA);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool contains(const std::vector<std::string>& items, const std::string& part) {
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& i) { return i.find(part) != std::string::npos; });
}

class Program : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.start(demoData(), {}, key_)) << server_.log();
        ASSERT_TRUE(app_.start(
            VORA_PROGRAM, {"VORA_LICENSE_SERVER=" + std::to_string(server_.port) + "@localhost",
                           "VORA_JOB_END_KEY=" + key_}))
            << "no window";
    }
    void TearDown() override { EXPECT_EQ(0, app_.stop()); }
    // The items of a shown list once it has some.
    std::vector<std::string> itemsOf(const std::string& list) {
        app_.waitFor([&](const Json&) {
            auto l = app_.shown(list);
            return l && !e2eItems(*l).empty();
        });
        auto l = app_.shown(list);
        return l ? e2eItems(*l) : std::vector<std::string>{};
    }

    const std::string key_ = "00112233445566778899aabbccddeeff";
    RavoduProcess server_;
    E2eProgram app_;
};

TEST_F(Program, OpensOnTheFirstPage) {
    ASSERT_TRUE(app_.waitShown("lic_notebook"));
    EXPECT_EQ(1, app_.shown("lic_notebook")->value("page", 0));
    EXPECT_FALSE(contains(itemsOf("vora_display_list"), "ERROR"));
    app_.screenshot("start");
}

} // namespace
