/*
 * Calls the operations that a SimpleWidget carries as members, before any live widget exists, and
 * checks how they change the record. Each takes the widget itself as its first argument. Item
 * numbers passed in count from 1, while choice, pairedItem and the items vector count from 0.
 * Numbers outside the items are clamped, ignored or treated as an append, depending on the
 * operation, and the tests pin down which.
 */
#include "fixed_metrics.h"

namespace {

// Shared by the tests through countChange, so SetUp sets it back to 0 for each of them.
int changes = 0;
void countChange(SimpleWidget*, int) {
    ++changes;
}

const char* const servers[] = {"localhost", "backup", "[]Specify a Server"};

class RecordOps : public FormTest {
  protected:
    void SetUp() override {
        // The override hides the base version, so the form's own setup runs only through this
        // call.
        FormTest::SetUp();
        changes = 0;
    }
};

TEST_F(RecordOps, SetSelectionClampsAndDoesNotCallOnChange) {
    SimpleWidget* menu = SimpleOptionMenu("m", nullptr, servers, 3);
    menu->OnChange = countChange;
    // 0 is clamped to item 1, index 0, and 99 to item 3, index 2.
    menu->SetSelection(menu, 0);
    EXPECT_EQ(menu->choice, 0);
    menu->SetSelection(menu, 99);
    EXPECT_EQ(menu->choice, 2);
    menu->SetSelection(menu, 2);
    EXPECT_EQ(menu->choice, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(menu->GetSelection(menu), -1); // no live widget yet
}

TEST_F(RecordOps, ChoiceShowsItsPairedInputOnlyOnItsItem) {
    SimpleWidget* radio = SimpleRadioBox("r", nullptr, 0, servers, 3);
    SimpleWidget* input = SimpleTextInput("host", nullptr, 20);
    radio->paired = input;
    // pairedItem counts from 0: 2 is the third item, which SetSelection reaches as 3.
    radio->pairedItem = 2;
    input->flags |= SimpleSubordinate | SimplePaired;
    radio->SetSelection(radio, 3);
    EXPECT_EQ(input->flags & SimpleHidden, 0);
    radio->SetSelection(radio, 1);
    EXPECT_EQ(input->flags & SimpleHidden, SimpleHidden);
}

TEST_F(RecordOps, ToggleStateBeforeRealization) {
    SimpleWidget* toggle = SimpleToggle("t", nullptr, "Debug");
    SimpleWidget* input = SimpleTextInput("level", nullptr, 3);
    toggle->paired = input;
    // For a toggle pairedItem holds a state, so the input shows while the toggle is on.
    toggle->pairedItem = 1;
    input->flags |= SimplePaired;
    toggle->OnChange = countChange;
    // The record keeps 5 as state 1, but the input's visibility follows the number passed, so it
    // takes a plain 1 to show it.
    toggle->SetState(toggle, 5);
    EXPECT_EQ(toggle->state, 1);
    EXPECT_EQ(input->flags & SimpleHidden, SimpleHidden); // 5 is not the paired state 1
    toggle->SetState(toggle, 1);
    EXPECT_EQ(input->flags & SimpleHidden, 0);
    toggle->SetState(toggle, 0);
    EXPECT_EQ(toggle->state, 0);
    EXPECT_EQ(input->flags & SimpleHidden, SimpleHidden);
    // GetState asks the live widget, so it gives -1 here although the record's state is known.
    EXPECT_EQ(toggle->GetState(toggle), -1);
    EXPECT_EQ(changes, 0);
}

TEST_F(RecordOps, TextIsKeptUntilRealization) {
    SimpleWidget* input = SimpleTextInput("t", nullptr, 10);
    // A field that was never written has no text at all, which differs from the empty text set
    // below.
    EXPECT_FALSE(input->GetText(input).has_value());
    input->SetText(input, "server1");
    EXPECT_EQ(input->GetText(input), "server1");
    input->SetText(input, "");
    EXPECT_EQ(input->GetText(input), "");
}

std::vector<std::string> Labels(const SimpleWidget* list) {
    std::vector<std::string> labels;
    for (const SimpleItem& item : list->items)
        labels.push_back(item.label);
    return labels;
}

// Gives the mark of each item in order, so {0, 0, 1} means that the third of three is marked.
std::vector<int> Marks(const SimpleWidget* list) {
    std::vector<int> marks;
    for (const SimpleItem& item : list->items)
        marks.push_back(item.selected);
    return marks;
}

using Strings = std::vector<std::string>;

TEST_F(RecordOps, InsertAppendsOutsideTheItemsAndInsertsBeforeItemN) {
    SimpleWidget* list = SimpleScrolledListV("l", nullptr, 10, 3, "a", "b", nullptr);
    // -1 and 99 lie outside the items and append. The list goes from a b to a b RUNNING, then x a
    // b RUNNING, then x a b RUNNING z. Item 3 is then "b", so "y" lands before it.
    list->InsertItem(list, -1, "RUNNING");
    list->InsertItem(list, 1, "x");
    list->InsertItem(list, 99, "z");
    list->InsertItem(list, 3, "[v]y");
    EXPECT_EQ(Labels(list), (Strings{"x", "a", "y", "b", "RUNNING", "z"}));
    EXPECT_EQ(list->items[2].value, "v");
}

TEST_F(RecordOps, DeleteClampsTheCountAndIgnoresBadStarts) {
    SimpleWidget* list = SimpleScrolledListV("l", nullptr, 10, 3, "a", "b", "c", nullptr);
    // Starts 0 and 4 lie outside the three items, so nothing is removed.
    list->DeleteItems(list, 0, 1);
    list->DeleteItems(list, 4, 1);
    EXPECT_EQ(list->items.size(), 3u);
    // From item 2 there are two items left, so a count of 10 removes "b" and "c".
    list->DeleteItems(list, 2, 10);
    EXPECT_EQ(Labels(list), (Strings{"a"}));
    list->DeleteItems(list, 1, 0); // at least one
    EXPECT_TRUE(list->items.empty());
}

TEST_F(RecordOps, SingleListKeepsOneMark) {
    SimpleWidget* list = SimpleScrolledListV("l", nullptr, 10, 3, "a", "b", "c", nullptr);
    list->SelectItem(list, 1, 1);
    list->SelectItem(list, 3, 1);
    EXPECT_EQ(Marks(list), (std::vector<int>{0, 0, 1}));
    list->SelectItem(list, 3, 0); // deselecting is ignored
    list->SelectItem(list, 2, 0);
    EXPECT_EQ(Marks(list), (std::vector<int>{0, 0, 1}));
    list->SelectItem(list, 99, 1); // clamped to the last
    EXPECT_EQ(Marks(list), (std::vector<int>{0, 0, 1}));
    // Selecting clamps at the low end as well, so -3 marks item 1 and takes the mark off item 3.
    list->SelectItem(list, -3, 1);
    EXPECT_EQ(Marks(list), (std::vector<int>{1, 0, 0}));
}

TEST_F(RecordOps, MultiListMarksEachItemOnItsOwn) {
    SimpleWidget* list = SimpleScrolledMultiListV("l", nullptr, 10, 3, "a", "b", "c", nullptr);
    list->SelectItem(list, 1, 1);
    list->SelectItem(list, 3, 1);
    list->SelectItem(list, 1, 0);
    EXPECT_EQ(Marks(list), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(list->IsSelected(list, 3), 1);
    EXPECT_EQ(list->IsSelected(list, 2), 0);
    // -1 sets a number outside the items apart from 0, an item without a mark.
    EXPECT_EQ(list->IsSelected(list, 0), -1);
    EXPECT_EQ(list->IsSelected(list, 4), -1);
    // The search includes its starting item: from 3 it finds 3 again. A start below 1 searches
    // from the first item, and 0 means that no marked item was found.
    EXPECT_EQ(list->NextSelected(list, -5), 3);
    EXPECT_EQ(list->NextSelected(list, 3), 3);
    EXPECT_EQ(list->NextSelected(list, 4), 0);
}

TEST_F(RecordOps, ReplaceKeepsTheMarkAndClearEmpties) {
    SimpleWidget* list = SimpleScrolledListV("l", nullptr, 10, 3, "a", "b", nullptr);
    list->SelectItem(list, 2, 1);
    // The bracket part becomes the new value, and the mark stays with the position. Item 3 does
    // not exist, so the next call changes nothing.
    list->ReplaceItem(list, 2, "[val]B");
    list->ReplaceItem(list, 3, "ignored");
    EXPECT_EQ(Labels(list), (Strings{"a", "B"}));
    EXPECT_EQ(list->items[1].value, "val");
    EXPECT_EQ(list->items[1].selected, 1);
    list->ClearItems(list);
    EXPECT_TRUE(list->items.empty());
    list->SelectItem(list, 1, 1); // empty: nothing
    EXPECT_EQ(list->NextSelected(list, 1), 0);
}

} // namespace
