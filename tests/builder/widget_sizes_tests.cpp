/*
 * Checks the sizes and fields that the creator functions compute at once, using fixed text widths
 * so that the expected numbers can be worked out by hand. The parameterized test creates one
 * widget per SizeCase and compares its box. The tests after it cover what creators refuse, how
 * label and item texts are taken apart, where variadic lists stop, and how an open table takes in
 * new widgets.
 */
#include "fixed_metrics.h"

#include <functional>

namespace {

struct SizeCase {
    const char* what;
    // A function, not a widget, because the cases are built when the suite is registered. The
    // widget has to be created inside the running test, after the fixture's setup.
    std::function<SimpleWidget*()> make;
    int width, height;
};
// Lets googletest print a case by its name; without it the parameter would show up as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.what;
}

class WidgetSize : public FormTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WidgetSize, ComputedAtCreation) {
    SimpleWidget* w = GetParam().make();
    // Stops the test here if the creator refused, since the checks below dereference the widget.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x0, 0);
    EXPECT_EQ(w->y0, 0);
    EXPECT_EQ(w->width(), GetParam().width);
    EXPECT_EQ(w->height(), GetParam().height);
}

// "Specify a Server" has 16 characters, 160 wide, and the menu adds 40 to its longest label, which
// gives 200. The three blanks after the newline in the menu's label indent it by 30, so the case
// expects 230. The "[]" part does not count towards the width.
const char* const serverItems[] = {"localhost", "[]Specify a Server"};
// "Three" is the widest at 50 + 15 = 65, and that width applies to both columns. Two per row puts
// the three items in two rows; 0 per row gives one column of three. The two blanks after "Mode"
// indent the buttons by 20, while a label of blanks alone adds nothing to the radio box's width.
const char* const modes[] = {"One", "Two", "Three"};

// Fixed widths: label 10 a character, button +20, toggle +15, text field 10 a column.
INSTANTIATE_TEST_SUITE_P(
    Widgets, WidgetSize,
    ::testing::Values(
        SizeCase{"label", [] { return SimpleLabel("l", "Hello"); }, 50, LH},
        SizeCase{"buttonIndentOnly", [] { return SimpleButton("b", "  ", "Install"); }, 90 + 20,
                 BH},
        SizeCase{"buttonLabelLeft", [] { return SimpleButton("b", "Status", "Refresh"); },
                 60 + GL + 90, BH},
        SizeCase{"buttonLabelAbove", [] { return SimpleButton("b", "Status\n   ", "Go"); }, 40 + 30,
                 LH + GA + BH},
        SizeCase{"textLabelLeftWithGap",
                 [] { return SimpleTextInput("t", "License Information  ", 10); },
                 190 + GL + 20 + 100, TH},
        SizeCase{"textLabelAboveWiderLabel",
                 [] { return SimpleTextInput("t", "A rather long label\n", 5); }, 190,
                 LH + GA + TH},
        SizeCase{"textNoLabel", [] { return SimpleTextInput("t", nullptr, 5); }, 50, TH},
        SizeCase{"menuLabelAbove",
                 [] { return SimpleOptionMenu("m", "Choose a Server\n   ", serverItems, 2); },
                 180 + 20 + 30, LH + GA + MH},
        SizeCase{"menuNoLabel", [] { return SimpleOptionMenuV("m", nullptr, "a", "bb", nullptr); },
                 40 + 20, MH},
        SizeCase{"toggleLabelLeft", [] { return SimpleToggle("g", "Opt ", "[no|yes] Enable"); },
                 30 + GL + 10 + 75, CH},
        SizeCase{"toggleNoLabel", [] { return SimpleToggle("g", nullptr, "Debug"); }, 65, CH},
        SizeCase{"radioTwoPerRowLabelled",
                 [] { return SimpleRadioBox("r", "Mode  ", 2, modes, 3); }, 20 + (65 + GL) * 2 - GL,
                 LH + (CH + GA) * 2 - GA},
        SizeCase{"radioOnePerRowUnlabelled",
                 [] { return SimpleRadioBoxV("r", "  ", 0, "One", "Two", "Three", nullptr); }, 65,
                 3 * (CH + GA) - GA},
        SizeCase{"listLabelled",
                 [] { return SimpleScrolledList("l", "Jobs\n", 20, 5, nullptr, 0); }, 200,
                 LH + GA + 5 * CH + 4 * GA + 6},
        SizeCase{"multiListIndented",
                 [] { return SimpleScrolledMultiListV("l", "  ", 10, 3, "a", "b", nullptr); },
                 100 + 20, 3 * CH + 2 * GA + 6}),
    [](const auto& info) { return std::string(info.param.what); });

using Creators = FormTest;

TEST_F(Creators, MandatoryTextsAndItems) {
    // Taken first to show that a refused creation leaves no record behind. The count is compared
    // before the last two calls, which do create widgets.
    const size_t before = SimpleState().widgets.size();
    EXPECT_EQ(SimpleLabel("l", nullptr), nullptr);
    EXPECT_EQ(SimpleButton("b", "Label", nullptr), nullptr);
    EXPECT_EQ(SimpleToggle("t", "Label", nullptr), nullptr);
    EXPECT_EQ(SimpleRadioBox("r", nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(SimpleOptionMenu("m", nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(SimpleState().widgets.size(), before);
    // A list may start without items, and so may a menu made by the variadic form, whereas the
    // array form refuses a null array.
    EXPECT_NE(SimpleScrolledList("l", nullptr, 10, 3, nullptr, 0), nullptr);
    EXPECT_NE(SimpleOptionMenuV("m", nullptr, nullptr), nullptr);
}

TEST_F(Creators, RecordsKeepTheirLabelAndItems) {
    SimpleWidget* menu =
        SimpleOptionMenu("vora_server_list", "Choose a Server\n   ", serverItems, 2);
    EXPECT_EQ(menu->kind, SimpleKindOptionMenu);
    EXPECT_EQ(menu->name, "vora_server_list");
    // The newline puts the label above and is cut from the text, and the three blanks after it
    // become the gap of 30. menuWidth leaves that gap out.
    EXPECT_EQ(menu->labelText, "Choose a Server");
    EXPECT_TRUE(menu->labelAbove);
    EXPECT_EQ(menu->gap, 30);
    EXPECT_EQ(menu->menuWidth, 200);
    ASSERT_EQ(menu->items.size(), 2u);
    // An item without brackets has no value, while "[]" gives it an empty one. The two must stay
    // distinct, since the empty value marks the item that takes free text.
    EXPECT_FALSE(menu->items[0].value.has_value());
    EXPECT_EQ(menu->items[1].value, "");
    EXPECT_EQ(menu->choice, 0);

    SimpleWidget* radio = SimpleRadioBox("r", "Mode  ", 2, modes, 3);
    // A radio box puts its label above even without a newline, and its trailing blanks set areaX.
    EXPECT_TRUE(radio->labelAbove);
    EXPECT_EQ(radio->areaX, 20);
    EXPECT_EQ(radio->areaY, LH);

    SimpleWidget* toggle = SimpleToggle("g", nullptr, "[no|yes] Enable");
    // The bracket part and the blank after it are both cut from the text shown.
    EXPECT_EQ(toggle->text, "Enable");
    EXPECT_EQ(toggle->offValue, "no");
    EXPECT_EQ(toggle->onValue, "yes");
    EXPECT_EQ(toggle->state, 0);

    SimpleWidget* unnamed = SimpleLabel(nullptr, "x");
    EXPECT_EQ(unnamed->name, "");
}

TEST_F(Creators, VariadicFormsStopAtTheNullAndAt127) {
    SimpleWidget* list = SimpleScrolledListV("l", nullptr, 10, 3, "one", "[2]two", nullptr);
    ASSERT_EQ(list->items.size(), 2u);
    EXPECT_EQ(list->items[1].label, "two");
    EXPECT_EQ(list->kind, SimpleKindList);
    EXPECT_EQ(SimpleScrolledMultiListV("m", nullptr, 10, 3, "a", nullptr)->kind,
              SimpleKindMultiList);

    std::vector<std::string> words;
    // 130 words are three more than a variadic call takes, so "w127" to "w129" must be dropped.
    for (int i = 0; i < 130; ++i)
        words.push_back("w" + std::to_string(i));
// Expands to ten arguments, as a variadic call needs each pointer written out. The pointers belong
// to words, which must not change before the call returns.
#define W10(b)                                                                                     \
    words[b].c_str(), words[b + 1].c_str(), words[b + 2].c_str(), words[b + 3].c_str(),            \
        words[b + 4].c_str(), words[b + 5].c_str(), words[b + 6].c_str(), words[b + 7].c_str(),    \
        words[b + 8].c_str(), words[b + 9].c_str()
    SimpleWidget* menu = SimpleOptionMenuV("big", nullptr, W10(0), W10(10), W10(20), W10(30),
                                           W10(40), W10(50), W10(60), W10(70), W10(80), W10(90),
                                           W10(100), W10(110), W10(120), nullptr);
#undef W10
    EXPECT_EQ(menu->items.size(), 127u);
    EXPECT_EQ(menu->items.back().label, "w126");
}

TEST_F(Creators, WidgetsInATableTakeCellsNotFlow) {
    SimpleWidget* table = BeginSimpleTable("t", 2);
    SimpleWidget* a = SimpleButton("a", "  ", "Install");
    EXPECT_EQ(table->container.cells.size(), 1u);
    EXPECT_EQ(table->container.cells[0].widget, a);
    // The button went into a cell of the open table, so the form itself has not grown.
    EXPECT_EQ(Form()->height(), 0);
    EndSimpleTable();
}

} // namespace
