/*
 * Checks the parsers that split one argument string into its parts: a label with its place and
 * gap, a list item with an optional value, and a toggle's text with its two values. They are plain
 * functions from string to struct, so the tests need no form.
 */
#include "builder/label_arg.h"

#include <gtest/gtest.h>

namespace {

struct LabelCase {
    const char* arg;
    const char* text;
    bool above;
    int gap;
};

class LabelArgument : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelArgument, GivesTextPlaceAndGap) {
    const LabelCase& c = GetParam();
    const SimpleLabelArg arg = SimpleParseLabel(c.arg);
    EXPECT_EQ(arg.text, c.text);
    EXPECT_EQ(arg.above, c.above);
    EXPECT_EQ(arg.gap, c.gap);
}

// Trailing blanks count 10 each, and a newline after some text puts the label above, so three
// blanks after the newline give 30. Blanks with another character behind them give no gap, and a
// blank before the newline stays in the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, LabelArgument,
    ::testing::Values(LabelCase{"Choose a Server\n   ", "Choose a Server", true, 30},
                      LabelCase{"License Information  ", "License Information", false, 20},
                      LabelCase{"  ", "", false, 20}, LabelCase{nullptr, "", false, 0},
                      LabelCase{"", "", false, 0}, LabelCase{"Status", "Status", false, 0},
                      LabelCase{"Name\n", "Name", true, 0}, LabelCase{"Name\n  x", "Name", true, 0},
                      LabelCase{"Two words \n ", "Two words ", true, 10},
                      LabelCase{"\n  ", "", false, 20}));

TEST(ItemString, BracketsCarryTheValue) {
    const SimpleItem empty = SimpleParseItem("[]Specify a Server");
    EXPECT_EQ(empty.label, "Specify a Server");
    ASSERT_TRUE(empty.value.has_value());
    EXPECT_EQ(*empty.value, "");

    const SimpleItem valued = SimpleParseItem("[srv:31010]Main server");
    EXPECT_EQ(valued.label, "Main server");
    EXPECT_EQ(valued.value, "srv:31010");

    // Brackets count when they open the string and are closed. Otherwise the whole string is the
    // label and value stays unset, which differs from a value that is present but blank.
    for (const char* plain : {"localhost", "[unclosed", "not [bracketed]"}) {
        const SimpleItem item = SimpleParseItem(plain);
        EXPECT_EQ(item.label, plain);
        EXPECT_FALSE(item.value.has_value()) << plain;
    }
}

TEST(ItemString, BracketedItemsAreCutAt255Characters) {
    const std::string longItem = "[" + std::string(300, 'v') + "]label";
    const SimpleItem item = SimpleParseItem(longItem.c_str());
    // The closing bracket has index 301, so the item counts as unclosed and the cut text becomes
    // the label.
    EXPECT_FALSE(item.value.has_value()); // the "]" lies beyond the cut
    EXPECT_EQ(item.label.size(), 255u);
}

struct ToggleCase {
    const char* text;
    const char* shown;
    const char* off;
    const char* on;
};

class ToggleText : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleText, GivesShownTextAndBothValues) {
    const ToggleCase& c = GetParam();
    const SimpleToggleText t = SimpleParseToggleText(c.text);
    EXPECT_EQ(t.shown, c.shown);
    EXPECT_EQ(t.offValue, c.off);
    EXPECT_EQ(t.onValue, c.on);
}

// The first bar separates the off value from the on value, and later bars belong to the on value.
// Blanks after the closing bracket are dropped.
INSTANTIATE_TEST_SUITE_P(Texts, ToggleText,
                         ::testing::Values(ToggleCase{"[no|yes]  Enable", "Enable", "no", "yes"},
                                           ToggleCase{"[-debug]Debug", "Debug", "", "-debug"},
                                           ToggleCase{"[a|b|c]x", "x", "a", "b|c"},
                                           ToggleCase{"Plain text", "Plain text", "off", "on"},
                                           ToggleCase{"[open", "[open", "off", "on"}));

} // namespace
