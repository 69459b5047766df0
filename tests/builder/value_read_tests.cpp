/*
 * Checks how the current values of form controls are read, one at a time by SimpleGetValue and as
 * a listing by SimpleGetValues. Tests set state through a record's own members, such as SetText or
 * SetSelection, and then read it back by name. SimpleComboInputPair and SimpleAppendInput tie a
 * text input to an owner, which from then on decides whether the input is shown and how its text
 * is reported. Separators, length limits and misuse messages are covered as well.
 */
#include "fixed_metrics.h"

#include "builder/value_text.h"

#include <functional>
#include <vector>

namespace {

// The second item has a blank bracketed value, so it is the blank option that SimpleComboInputPair
// looks for when given item 0.
const char* const servers[] = {"localhost", "[]Specify a Server"};

SimpleWidget* textInput(const char* name, const char* text) {
    SimpleWidget* w = SimpleTextInput(name, nullptr, 10);
    // A null text skips SetText, which gives tests an input that was never set.
    if (text != nullptr)
        w->SetText(w, text);
    return w;
}

bool hidden(const SimpleWidget* w) {
    return (w->flags & SimpleHidden) != 0;
}

// The server menu of the license pages: "Specify a Server" opens a text input.
class ServerMenu : public FormTest {
  protected:
    void SetUp() override {
        // The base fixture has to run first, because the two records are added to the form.
        FormTest::SetUp();
        menu = SimpleOptionMenu("server", nullptr, servers, 2);
        input = SimpleTextInput("host", nullptr, 20);
    }
    SimpleWidget* menu = nullptr;
    SimpleWidget* input = nullptr;
};

struct PairedCase {
    // Counts from 1, as SetSelection does, while the record's pairedItem counts from 0.
    int choice;
    const char* text;
    const char* value;
    bool inputHidden;
};

TEST_F(ServerMenu, PairedInputSuppliesTheValueOnlyWhileItsItemIsChosen) {
    SimpleComboInputPair(menu, 0, input);
    EXPECT_EQ(input->flags & (SimpleSubordinate | SimplePaired), SimpleSubordinate | SimplePaired);
    EXPECT_TRUE(hidden(input)); // "localhost" is chosen at creation
    const PairedCase cases[] = {
        {1, "ignored", "localhost", true},
        {2, "lic.example.org", "lic.example.org", false},
        {2, "", "", false},
        {1, "lic.example.org", "localhost", true},
    };
    // The cases share one menu and input. Item 2 hands over the input's text in place of its own
    // blank value; back on item 1 the input's text is ignored and localhost is read.
    for (const PairedCase& c : cases) {
        SCOPED_TRACE(c.value);
        menu->SetSelection(menu, c.choice);
        input->SetText(input, c.text);
        EXPECT_EQ(SimpleGetValue("server"), c.value);
        EXPECT_EQ(hidden(input), c.inputHidden);
        EXPECT_EQ(SimpleGetValue("host"), std::nullopt); // reported through the menu only
    }
}

TEST_F(ServerMenu, PairingWithTheChosenItemShowsTheInputAtOnce) {
    menu->SetSelection(menu, 2);
    // The input is hidden by hand first, so its being visible afterwards comes from the pairing
    // call itself.
    SimpleHideRecord(input);
    SimpleComboInputPair(menu, 2, input);
    EXPECT_FALSE(hidden(input));
    EXPECT_EQ(menu->pairedItem, 1);
}

TEST_F(ServerMenu, AppendedInputFollowsTheChoiceAfterOneSpace) {
    // A null separator stands for one blank, added when the input has text to follow. An explicit
    // separator, as in the next test, is added regardless.
    SimpleAppendInput(menu, input, nullptr);
    EXPECT_EQ(input->flags & (SimpleSubordinate | SimpleAppended),
              SimpleSubordinate | SimpleAppended);
    EXPECT_EQ(SimpleGetValue("server"), "localhost"); // input never set
    const std::pair<const char*, const char*> cases[] = {
        {"31010", "localhost 31010"},
        {"", "localhost"},
    };
    for (const auto& [text, value] : cases) {
        input->SetText(input, text);
        EXPECT_EQ(SimpleGetValue("server"), value);
    }
    // A finished read must not leave SimpleBeingRead set on the input.
    EXPECT_EQ(input->flags & SimpleBeingRead, 0);
}

TEST_F(ServerMenu, AnAppendedSeparatorIsAddedEvenBeforeAnEmptyInput) {
    SimpleAppendInput(menu, input, ":");
    input->SetText(input, "");
    EXPECT_EQ(SimpleGetValue("server"), "localhost:");
    input->SetText(input, "7");
    EXPECT_EQ(SimpleGetValue("server"), "localhost:7");
}

TEST_F(ServerMenu, AppendedInputTakesTheOwnersHiddenState) {
    // The menu is hidden before the input is attached, so the input has to take over the state at
    // that moment; no later Hide passes it on.
    SimpleHideRecord(menu);
    SimpleAppendInput(menu, input, nullptr);
    EXPECT_TRUE(hidden(input));
}

class Values : public FormTest {};

TEST_F(Values, ListingFormatsDependOnTheSeparator) {
    textInput("user", "ann");
    textInput(nullptr, "unnamed");
    textInput("empty", "");
    textInput("unset", nullptr);
    SimpleLabel("caption", "Not a value");
    SimpleOptionMenu("server", nullptr, servers, 2);
    // The separator also picks the format: a single blank puts values in single quotes, null joins
    // plain values with a comma and a blank, and a semicolon is used as it stands. The unnamed
    // input and the label do not appear.
    const std::pair<const char*, const char*> cases[] = {
        {" ", "user='ann' server='localhost'"},
        {nullptr, "user=ann, server=localhost"},
        {";", "user=ann;server=localhost"},
    };
    for (const auto& [separator, listing] : cases)
        EXPECT_EQ(SimpleGetValues(separator), listing);
}

TEST_F(Values, SubordinateInputsAreLeftOutUnlessTheirOwnerHandsThemOn) {
    const char* const letters[] = {"[a]A", "[b]B"};
    SimpleWidget* early = SimpleTextInput("early", nullptr, 10);
    SimpleWidget* menu = SimpleOptionMenu("menu", nullptr, letters, 2);
    SimpleWidget* late = SimpleTextInput("late", nullptr, 10);
    SimpleWidget* excluded = SimpleTextInput("excluded", nullptr, 10);
    for (SimpleWidget* w : {early, late, excluded})
        w->SetText(w, w->name.c_str());
    EXPECT_EQ(SimpleExcludeValue(excluded), excluded);
    SimpleComboInputPair(menu, 2, late);
    EXPECT_EQ(SimpleGetValues(nullptr), "early=early, menu=a");
    menu->SetSelection(menu, 2); // the paired item, whose value "b" is not empty
    // Item 2 keeps its own value b because that is not blank, so late becomes a separate entry
    // after the menu. In the ServerMenu tests the item's value is blank and the input's text
    // replaces it.
    EXPECT_EQ(SimpleGetValues(nullptr), "early=early, menu=b, late=late");
    EXPECT_EQ(SimpleIncludeValue(excluded), excluded);
    EXPECT_EQ(SimpleGetValues(nullptr), "early=early, menu=b, late=late, excluded=excluded");
}

TEST_F(Values, AnInputPairedBeforeItsMasterIsSkippedByTheListing) {
    const char* const letters[] = {"[a]A", "[b]B"};
    SimpleWidget* early = textInput("early", "early");
    SimpleWidget* menu = SimpleOptionMenu("menu", nullptr, letters, 2);
    // The pairing is the same as for late above, but this input was created before the menu. The
    // listing follows creation order, so the input's turn has passed when the menu hands it on.
    SimpleComboInputPair(menu, 2, early);
    menu->SetSelection(menu, 2);
    EXPECT_EQ(SimpleGetValues(nullptr), "menu=b");
}

TEST_F(Values, ExcludeAndIncludeNeedARecordWithAWidget) {
    EXPECT_EQ(SimpleExcludeValue(nullptr), nullptr);
    BeginSimpleBox("box");
    SimpleLabel("inside", "x");
    EndSimpleBox();
    // Closing the box adds an end marker as the last record. It has no toolkit widget, so it is
    // refused with null.
    SimpleWidget* endMarker = SimpleState().widgets.back().get();
    ASSERT_EQ(endMarker->kind, SimpleKindEndBox);
    EXPECT_EQ(SimpleIncludeValue(endMarker), nullptr);
}

struct ListCase {
    bool markedOnly;
    const char* separator;
    const char* value;
};

TEST_F(Values, MultiListReadsAllItemsOrOnlyTheMarkedOnes) {
    const char* const items[] = {"[1]one", "two", "[3]three"};
    SimpleWidget* list = SimpleScrolledMultiList("list", nullptr, 10, 3, items, 3);
    // Positions count from 1, so this marks "two", which has no brackets and is read by its label.
    // The other items are read by their bracketed values.
    list->SelectItem(list, 2, 1);
    const ListCase cases[] = {
        {true, nullptr, "two"},
        {false, nullptr, "1 two 3"},
        {false, ",", "1,two,3"},
        {true, ",", "two"},
    };
    for (const ListCase& c : cases) {
        if (c.markedOnly)
            SimpleSetReadSelected(list);
        else
            SimpleSetReadAll(list);
        SimpleSetListSeparator(list, c.separator);
        EXPECT_EQ(SimpleGetValue("list"), c.value);
    }
}

TEST_F(Values, ToggleReadsItsOffAndOnValues) {
    SimpleWidget* toggle = SimpleToggle("debug", nullptr, "[no|yes] Debug");
    // A new toggle is off, so the first bracketed value is read before SetState is called.
    EXPECT_EQ(SimpleGetValue("debug"), "no");
    toggle->SetState(toggle, 1);
    EXPECT_EQ(SimpleGetValue("debug"), "yes");
}

TEST_F(Values, UnknownNamesAndKindsWithoutValueGiveNone) {
    SimpleButton("go", nullptr, "Go");
    EXPECT_EQ(SimpleGetValue(nullptr), std::nullopt);
    EXPECT_EQ(SimpleGetValue("missing"), std::nullopt);
    // A button has no value to read and gives the same nullopt as an unknown name, so the result
    // does not tell whether the record exists.
    EXPECT_EQ(SimpleGetValue("go"), std::nullopt);
}

TEST_F(Values, LongValuesAreCutAtTheLimit) {
    SimpleWidget* input = SimpleTextInput("long", nullptr, 10);
    input->SetText(input, std::string(2000, 'x').c_str());
    EXPECT_EQ(SimpleGetValue("long")->size(), SimpleMaxValueText);
    // Never in the middle of a UTF-8 character.
    input->SetText(input, (std::string(SimpleMaxValueText - 1, 'x') + "\xC3\xA9").c_str());
    // The limit counts bytes. The two-byte character would start on the last byte allowed, so it
    // is dropped whole and the result ends one byte short of the limit.
    EXPECT_EQ(SimpleGetValue("long")->size(), SimpleMaxValueText - 1);
}

TEST_F(Values, ListingStopsAtTheFirstEntryThatDoesNotFit) {
    for (int i = 0; i < 10; ++i) {
        const std::string name = "i" + std::to_string(i);
        SimpleWidget* input = SimpleTextInput(name.c_str(), nullptr, 10);
        input->SetText(input, std::string(1000, 'x').c_str());
    }
    // Eight entries take 8038 characters, and a ninth would need 2 + 1003 more. It is left out
    // whole rather than cut, and i7 is the last one kept because entries are taken from the front.
    const std::string listing = SimpleGetValues(nullptr);
    EXPECT_LE(listing.size(), SimpleMaxValueListing);
    // Eight entries of 1003 characters and seven separators of two fit; the ninth does not.
    EXPECT_EQ(listing.size(), 8 * 1003 + 7 * 2u);
    EXPECT_EQ(listing.substr(listing.size() - 1003, 3), "i7=");
}

struct MessageCase {
    const char* what;
    // The calls capture records created in the test, which a plain function pointer could not
    // hold.
    std::function<void()> call;
    const char* printed;
};

TEST_F(Values, MisuseIsReportedAndChangesNothing) {
    const char* const letters[] = {"[a]A", "[b]B"};
    SimpleWidget* menu = SimpleOptionMenu("menu", nullptr, letters, 2);
    SimpleWidget* toggle = SimpleToggle("tog", nullptr, "Plain");
    SimpleWidget* input = SimpleTextInput("in", nullptr, 10);
    SimpleWidget* button = SimpleButton("btn", nullptr, "Go");
    SimpleWidget* multi = SimpleScrolledMultiList("multi", nullptr, 10, 3, nullptr, 0);
    // Item 3 lies beyond the two menu items and the two toggle states. Item 0 asks for a blank
    // value, which neither the letters nor the toggle's default off and on provide. The append
    // messages name both arguments first and then the one that was refused.
    const MessageCase cases[] = {
        {"b not input", [&] { SimpleAppendInput(input, button, nullptr); },
         "SimpleAppendInput(\"in\",\"btn\") - requires input widgets - \"btn\" is not\n"},
        {"a not input", [&] { SimpleAppendInput(button, input, nullptr); },
         "SimpleAppendInput(\"btn\",\"in\") - requires input widgets - \"btn\" is not\n"},
        {"multi list owner", [&] { SimpleAppendInput(multi, input, nullptr); },
         "SimpleAppendInput(\"multi\",\"in\") - requires input widgets - \"multi\" is not\n"},
        {"master kind", [&] { SimpleComboInputPair(button, 1, input); },
         "SimpleComboInputPair(\"btn\",\"in\") - not implemented for object type=3\n"},
        {"item beyond", [&] { SimpleComboInputPair(menu, 3, input); },
         "SimpleComboInputPair(\"menu\",\"in\") - Item=3 out of range\n"},
        {"item below", [&] { SimpleComboInputPair(menu, -1, input); },
         "SimpleComboInputPair(\"menu\",\"in\") - Item=-1 out of range\n"},
        {"toggle beyond", [&] { SimpleComboInputPair(toggle, 3, input); },
         "SimpleComboInputPair(\"tog\",\"in\") - Item=3 out of range\n"},
        {"no blank item", [&] { SimpleComboInputPair(menu, 0, input); },
         "SimpleComboInputPair(\"menu\",\"in\") - Item=0 requires a blank option value - none "
         "found\n"},
        {"no blank state", [&] { SimpleComboInputPair(toggle, 0, input); },
         "SimpleComboInputPair(\"tog\",\"in\") - Item=0 requires a blank option value - none "
         "found\n"},
        {"read all null", [] { SimpleSetReadAll(nullptr); },
         "SimpleSetReadAll(NULL) - NULL not allowed\n"},
        {"read selected null", [] { SimpleSetReadSelected(nullptr); },
         "SimpleSetReadSelected(NULL) - NULL not allowed\n"},
        {"read all menu", [&] { SimpleSetReadAll(menu); },
         "SimpleSetReadAll(\"menu\") - applies only to Scrolled Lists\n"},
        {"read selected input", [&] { SimpleSetReadSelected(input); },
         "SimpleSetReadSelected(\"in\") - applies only to Scrolled Lists\n"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Printed(c.call), c.printed);
    }
    // Checked after all the calls, so a flag or link left behind by a rejected call shows up here,
    // whichever call caused it.
    for (SimpleWidget* w : {menu, toggle, input, button, multi}) {
        EXPECT_EQ(w->flags, 0) << w->name;
        EXPECT_EQ(w->paired, nullptr);
        EXPECT_EQ(w->appended, nullptr);
    }
}

TEST_F(Values, TogglePairsWithAState) {
    SimpleWidget* toggle = SimpleToggle("tog", nullptr, "[|on] Custom");
    SimpleWidget* input = SimpleTextInput("in", nullptr, 10);
    input->SetText(input, "custom");
    SimpleComboInputPair(toggle, 0, input); // the off state has the empty value
    // The toggle starts in the off state it is paired with, so the input stays visible and its
    // text is read as the toggle's value.
    EXPECT_EQ(toggle->pairedItem, 0);
    EXPECT_FALSE(hidden(input));
    EXPECT_EQ(SimpleGetValue("tog"), "custom");
    // Turning the toggle on leaves the paired state: the input is hidden, its text is ignored, and
    // the bracketed on value is reported.
    toggle->SetState(toggle, 1);
    EXPECT_TRUE(hidden(input));
    EXPECT_EQ(SimpleGetValue("tog"), "on");
}

} // namespace
