/*
 * Writes values to widgets by name through SimpleSetValue and checks the records, without
 * realizing any of them. Each test creates its widgets, writes a text, then compares the returned
 * count and the fields the write should have changed or left alone. The count is the number of
 * characters used from the text, and -1 means the text was refused. Tests that need the same names
 * for several cases call BeginSimpleWidgets before creating the widgets again.
 */
#include "fixed_metrics.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> labels(const SimpleWidget* list) {
    std::vector<std::string> all;
    for (const SimpleItem& item : list->items)
        all.push_back(item.label);
    return all;
}

struct ChoiceCase {
    const char* text;
    int used;
    int choice; // 0-based afterwards
};

class SetValue : public FormTest {};

TEST_F(SetValue, MenuTakesTheLongestValueTheTextStartsWith) {
    const char* const items[] = {"[local]Local only", "[localhost]This host"};
    SimpleWidget* menu = SimpleOptionMenu("m", nullptr, items, 2);
    // "localhost" starts with both values, and the longer one wins: 9 characters used, index 1.
    const ChoiceCase cases[] = {
        {"localhost", 9, 1}, {"local", 5, 0}, {"localhostx", -1, 0}, // nothing takes the "x"
        {"locale", -1, 0},   {"", -1, 0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.text);
        // SetSelection counts from 1, so this puts choice at 0, and a refused text has to leave it
        // there.
        menu->SetSelection(menu, 1);
        EXPECT_EQ(SimpleSetValue("m", c.text), c.used);
        EXPECT_EQ(menu->choice, c.choice);
    }
}

TEST_F(SetValue, ItemsWithoutValueMatchByLabel) {
    const char* const items[] = {"alpha", "beta"};
    SimpleWidget* radio = SimpleRadioBox("r", nullptr, 0, items, 2);
    EXPECT_EQ(SimpleSetValue("r", "beta"), 4);
    EXPECT_EQ(radio->choice, 1);
}

TEST_F(SetValue, UnknownNamesAndKindsWithoutValueAreRefused) {
    SimpleButton("b", nullptr, "Go");
    EXPECT_EQ(SimpleSetValue("missing", "x"), -1);
    EXPECT_EQ(SimpleSetValue(nullptr, "x"), -1);
    // This name exists; it is the kind of widget that refuses the text.
    EXPECT_EQ(SimpleSetValue("b", "x"), -1);
}

TEST_F(SetValue, PairedInputTakesTheTextOfTheBlankItem) {
    const char* const servers[] = {"localhost", "[]Specify a Server"};
    SimpleWidget* menu = SimpleOptionMenu("server", nullptr, servers, 2);
    SimpleWidget* input = SimpleTextInput("host", nullptr, 20);
    // With 0 passed here the input still belongs to the "[]" item, which takes a text that matches
    // no other item.
    SimpleComboInputPair(menu, 0, input);
    EXPECT_EQ(SimpleSetValue("server", "lic.example.org"), 15);
    EXPECT_EQ(menu->choice, 1);
    EXPECT_EQ(input->GetText(input), "lic.example.org");
    EXPECT_EQ(input->flags & SimpleHidden, 0);
    // The chosen item's own value is empty, so the value read back is the input's text.
    EXPECT_EQ(SimpleGetValue("server"), "lic.example.org");

    EXPECT_EQ(SimpleSetValue("server", "localhost"), 9);
    EXPECT_EQ(menu->choice, 0);
    EXPECT_EQ(input->flags & SimpleHidden, SimpleHidden);
    EXPECT_EQ(input->GetText(input), "lic.example.org"); // left as it was
}

struct AppendCase {
    const char* separator;
    const char* text;
    int used;
    int choice;
    const char* inputText;
};

TEST_F(SetValue, MenuWithAppendedInputSplitsAtTheSeparator) {
    const char* const servers[] = {"localhost", "[]Specify a Server"};
    // A null separator divides at a blank: 9 characters for the item, 1 blank and 5 for the input
    // make 15. "other 7" starts with no item's text, so the "[]" item takes it whole, blank
    // included.
    const AppendCase cases[] = {
        {nullptr, "localhost 31010", 15, 0, "31010"}, {nullptr, "localhost", 9, 0, ""},
        {nullptr, "other 7", 7, 1, "other 7"},        {":", "localhost:7", 11, 0, "7"},
        {":", "localhost 7", -1, 0, "before"},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.text);
        BeginSimpleWidgets(nullptr);
        SimpleWidget* menu = SimpleOptionMenu("server", nullptr, servers, 2);
        SimpleWidget* input = SimpleTextInput("port", nullptr, 6);
        // Text already in the field tells a write from a refusal: "localhost" alone empties the
        // field, a wrong separator leaves "before" in it.
        input->SetText(input, "before");
        SimpleAppendInput(menu, input, c.separator);
        EXPECT_EQ(SimpleSetValue("server", c.text), c.used);
        EXPECT_EQ(menu->choice, c.choice);
        EXPECT_EQ(input->GetText(input), c.inputText);
    }
}

TEST_F(SetValue, TextInputWithAppendedInputSplitsAtTheFirstSeparator) {
    SimpleWidget* host = SimpleTextInput("host", nullptr, 20);
    SimpleWidget* port = SimpleTextInput("port", nullptr, 6);
    SimpleAppendInput(host, port, "@");
    // The text divides at the first "@", so 5 + 1 + 5 characters are used and the second "@" stays
    // in the port text.
    EXPECT_EQ(SimpleSetValue("host", "31010@lic@b"), 11);
    EXPECT_EQ(host->GetText(host), "31010");
    EXPECT_EQ(port->GetText(port), "lic@b");
    EXPECT_EQ(SimpleSetValue("host", "nohost"), -1); // the separator is required
    EXPECT_EQ(host->GetText(host), "31010");
}

TEST_F(SetValue, ToggleTakesItsOffOrOnValue) {
    // The bracket holds the off value before the bar and the on value after it.
    SimpleWidget* toggle = SimpleToggle("t", nullptr, "[no|yes] Debug");
    EXPECT_EQ(SimpleSetValue("t", "yes"), 3);
    EXPECT_EQ(toggle->state, 1);
    EXPECT_EQ(SimpleSetValue("t", "no"), 2);
    EXPECT_EQ(toggle->state, 0);
    EXPECT_EQ(SimpleSetValue("t", "maybe"), -1);
}

struct ListSetCase {
    const char* separator;
    const char* text;
    std::vector<std::string> items;
};

TEST_F(SetValue, ListGetsOneItemPerNonEmptyPiece) {
    const char* const old[] = {"old"};
    // A null separator splits at runs of blanks, while "," keeps the blank inside "a b". In
    // "[v]Shown x" the bracket part does not reach the label.
    const ListSetCase cases[] = {
        {nullptr, "alpha   beta  gamma", {"alpha", "beta", "gamma"}},
        {nullptr, "  alpha beta gamma  ", {"alpha", "beta", "gamma"}},
        {nullptr, "", {}},
        {",", "a b,,c", {"a b", "c"}},
        {nullptr, "[v]Shown x", {"Shown", "x"}},
    };
    for (const ListSetCase& c : cases) {
        SCOPED_TRACE(c.text);
        BeginSimpleWidgets(nullptr);
        // The list starts with one item, so the cases also show that a write replaces the old
        // content, even when the text is empty.
        SimpleWidget* list = SimpleScrolledMultiList("list", nullptr, 10, 3, old, 1);
        SimpleSetListSeparator(list, c.separator);
        // Separators and outer blanks count as used, so the result is the full length. The empty
        // text gives 0, not -1.
        EXPECT_EQ(SimpleSetValue("list", c.text), static_cast<int>(std::string(c.text).size()));
        EXPECT_EQ(labels(list), c.items);
    }
}

} // namespace
