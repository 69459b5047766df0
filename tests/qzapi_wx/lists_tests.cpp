/*
 * Checks option menus and list boxes from both sides: calls made by the program, and user actions
 * imitated by sending wx events to the inner control. The Controls fixture supplies the form and
 * logs the callbacks, so the tests can tell silent changes from reported ones. List functions
 * count positions from 1 and use 0 for no selection, while wxListBox and the option menu's
 * selection count from 0. Strings and arrays handed out by the list functions are released with
 * qzFree.
 */
#include "qzapi_wx/src/qzpulldown.h"
#include "qzapi_wx/src/qzwxlist.h"
#include "tests/qzapi_wx/controls_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The entries and the callback pair are members so that they outlive makeMenu; the spec and the
// position end with it.
class OptionMenus : public Controls {
  protected:
    qzHandle makeMenu(int count, const char* title = "") {
        // The empty third entry marks the end of the entries for a count of 0.
        entries_ = {{"localhost", 11, nullptr}, {"Specify a Server", 22, nullptr}, {}};
        qzMenuSpec spec{title, 0, 99, 20, 0, count, entries_.data()};
        qzPosition pos = at(10, 10, 250, 40);
        pair_ = logged();
        return qzCreateOptionMenu(form_, "option_menu", &pos, &pair_, nullptr, &spec);
    }
    std::vector<qzMenuEntry> entries_;
    qzCallbackPair pair_;
};

TEST_F(OptionMenus, ShowsTheCurrentItemAndCountsUpToTheEndingEntry) {
    // A count of 2 stops before the ending entry and a count of 0 searches for it, so both must
    // give two items.
    for (int count : {2, 0}) {
        qzHandle menu = makeMenu(count);
        ASSERT_NE(nullptr, menu);
        auto* box = static_cast<qzwxChoiceContainer*>(menu);
        EXPECT_EQ(2u, box->choice->GetCount()) << count;
        EXPECT_EQ("localhost", box->choice->GetStringSelection());
        EXPECT_EQ(0, qzGetSelection(menu));
        EXPECT_EQ(99, get(menu, QZR_USER_DATA));
        EXPECT_EQ(1u, box->GetChildren().size()) << "no title, no label";
    }
}

TEST_F(OptionMenus, KeepTheirBestHeightInTheMiddleOfATallCellWhateverTheFlags) {
    for (const std::int32_t flags : {std::int32_t{0}, std::int32_t{QZ_HORIZONTAL}}) {
        SCOPED_TRACE(flags);
        entries_ = {{"localhost", 11, nullptr}, {}};
        qzMenuSpec spec{"", 0, 0, 20, 0, 1, entries_.data()};
        qzPosition pos = at(10, 10, 250, 90, flags);
        qzHandle menu = qzCreateOptionMenu(form_, "option_menu", &pos, nullptr, nullptr, &spec);
        const int best = menu->window->GetEffectiveMinSize().y;
        // A cell at most 2 pixels taller would simply be filled, so the centring below can only be
        // tested with more room than that.
        ASSERT_LT(best + 2, 90);
        EXPECT_EQ(best, menu->window->GetSize().y);
        EXPECT_EQ(10 + (90 - best) / 2, menu->window->GetPosition().y);
    }
}

TEST_F(OptionMenus, TitleGoesLeftOfTheChoice) {
    auto* box = static_cast<qzwxChoiceContainer*>(makeMenu(2, "Server"));
    ASSERT_EQ(2u, box->GetChildren().size());
    EXPECT_LT(box->GetChildren()[0]->GetPosition().x, box->choice->GetPosition().x);
}

TEST_F(OptionMenus, SetSelectionIsQuietAndAUserChoiceCallsOnceWithTheItemsData) {
    qzHandle menu = makeMenu(2);
    qzSetSelection(menu, 1);
    EXPECT_EQ("Specify a Server",
              static_cast<qzwxChoiceContainer*>(menu)->choice->GetStringSelection());
    EXPECT_EQ(1, qzGetSelection(menu));
    EXPECT_TRUE(calls().empty());
    auto* choice = static_cast<qzwxChoiceContainer*>(menu)->choice;
    // Stands for the user picking the second entry; its 22 comes back as the client data.
    send(choice, wxEVT_CHOICE, 1);
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(22, calls()[0].clientData);
    EXPECT_EQ(menu, calls()[0].widget);
}

TEST_F(OptionMenus, ItemResourceChoosesByItemObject) {
    qzHandle menu = makeMenu(2);
    auto* box = static_cast<qzwxChoiceContainer*>(menu);
    // The resource value is the address of an item object, not an index.
    qzSetValue(menu, QZR_MENU_ITEM, reinterpret_cast<qzWord>(box->items[1].get()));
    EXPECT_EQ(1, qzGetSelection(menu));
    EXPECT_EQ(reinterpret_cast<qzWord>(box->items[1].get()), get(menu, QZR_MENU_ITEM));
    // Position 7 is past the end, so the item is appended. After the insertion at 0 and the
    // removal by label the order is "first", "Specify a Server", "appended".
    box->InsertItem(7, "appended", 3);
    box->InsertItem(0, "first", 4);
    box->RemoveItem(std::string("localhost"));
    EXPECT_EQ("first", box->choice->GetString(0));
    EXPECT_EQ("appended", box->choice->GetString(2));
}

class Lists : public Controls {
  protected:
    qzHandle makeList(int policy, std::vector<const char*> items) {
        items_ = std::move(items);
        qzListSpec spec{items_.data(), static_cast<int>(items_.size()), 5, policy, 0, nullptr};
        qzPosition pos = at(10, 10, 200, 150);
        pair_ = logged();
        return qzCreateList(form_, "vora_list", &pos, &pair_, nullptr, &spec);
    }
    // The handle from makeList is a proxy around the list box, not the box itself. The cast is
    // unchecked, so pass only such handles.
    static wxListBox* box(qzHandle w) { return static_cast<qzwxProxyWidget*>(w)->list; }
    std::vector<const char*> items_;
    qzCallbackPair pair_;
};

// A browse list starts with its first item selected and can't be left without a selection: neither
// the imitated ctrl-click nor qzListDeselect clears it. The click is still reported, with position
// 1.
TEST_F(Lists, BrowseListKeepsItsSelectionOnCtrlClick) {
    qzHandle list = makeList(qzListBrowse, {"a", "b", "c"});
    ASSERT_NE(nullptr, list);
    EXPECT_EQ("vora_list_form", list->name);
    EXPECT_EQ("listBox", box(list)->GetName());
    EXPECT_EQ(1, qzListFirstSelected(list));
    box(list)->Deselect(0); // what ctrl-clicking the selected row does
    send(box(list), wxEVT_LISTBOX, 0);
    EXPECT_TRUE(qzListIsSelected(list, 1));
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(26, calls()[0].record.word[0]);
    EXPECT_EQ(1, calls()[0].record.word[1]);
    qzListDeselect(list, 1);
    EXPECT_TRUE(qzListIsSelected(list, 1));
}

// Position 0 puts "x" at the end, wx index 3. Position 1 puts "y" before the first item, wx index
// 0.
TEST_F(Lists, AddItemAppendsAtZeroAndInsertsBeforeAPosition) {
    qzHandle list = makeList(qzListMultiple, {"a", "b", "c"});
    qzListAddItem(list, "x", 0);
    EXPECT_EQ("x", box(list)->GetString(3));
    qzListAddItem(list, "y", 1);
    EXPECT_EQ("y", box(list)->GetString(0));
    EXPECT_EQ(5, qzListCount(list));
    EXPECT_EQ(5, get(list, QZR_ITEM_COUNT));
}

// Reads the wx box directly. The list functions would first bring in held appends and hide whether
// they had arrived.
std::vector<std::string> wxItems(wxListBox* box) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < box->GetCount(); ++i)
        items.push_back(box->GetString(i).utf8_string());
    return items;
}

// Held appends reach the wx list in order once the handler returns, and at once for any list
// function that needs them; the selection stays on its item.
TEST_F(Lists, DeferredAppendsArriveInOrderAfterTheHandler) {
    qzHandle list = makeList(qzListMultiple, {"a", "b"});
    qzListSelect(list, 2, false);
    for (const char* text : {"c", "d", "e"})
        qzListAppendDeferred(list, text);
    // Asks the wx box, because qzListCount would itself insert the held items.
    EXPECT_EQ(2u, box(list)->GetCount()) << "held until the handler returns";
    qzPumpEvents();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), wxItems(box(list)));
    EXPECT_EQ(2, qzListFirstSelected(list));
    EXPECT_EQ(1, qzListCountSelected(list));
}

TEST_F(Lists, ListFunctionsSeeHeldAppends) {
    qzHandle list = makeList(qzListMultiple, {"a"});
    qzListAppendDeferred(list, "b");
    EXPECT_EQ(2, qzListCount(list));
    qzListAppendDeferred(list, "d");
    // "d" has to go in first, giving a, b, d; position 3 then means before "d". The later select
    // of position 5 likewise needs the held "e" to be there.
    qzListAddItem(list, "c", 3); // before the held "d"
    qzListAppendDeferred(list, "e");
    qzListSelect(list, 5, false);
    EXPECT_EQ(5, get(list, QZR_ITEM_COUNT));
    EXPECT_TRUE(qzListIsSelected(list, 5));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), wxItems(box(list)));
}

// The first append has already queued an insertion when the list is cleared. Only "after" may
// arrive, and only once.
TEST_F(Lists, ClearDropsHeldAppendsAndALaterFlushFindsNothing) {
    qzHandle list = makeList(qzListSingle, {"a"});
    qzListAppendDeferred(list, "held");
    qzListClear(list);
    qzListAppendDeferred(list, "after");
    qzPumpEvents();
    EXPECT_EQ(std::vector<std::string>{"after"}, wxItems(box(list)));
}

// There is nothing left to compare, so the test passes by getting through the event pumping
// without a crash.
TEST_F(Lists, AListDestroyedWithHeldAppendsLeavesNothingBehind) {
    qzHandle list = makeList(qzListSingle, {});
    qzListAppendDeferred(list, "held");
    qzDestroyWidget(list);
    qzPumpEvents(); // the queued insertion went with the list
    SUCCEED();
}

TEST_F(Lists, DeleteItemsRemovesARun) {
    qzHandle list = makeList(qzListMultiple, {"1", "2", "3", "4"});
    // Removes two items from position 2 on, leaving "1" and "4".
    qzListDeleteItems(list, 2, 2);
    char** texts = nullptr;
    int count = 0;
    qzListGetItems(list, &texts, &count);
    ASSERT_EQ(2, count);
    EXPECT_STREQ("1", texts[0]);
    EXPECT_STREQ("4", texts[1]);
    // The caller owns each text and the array. The texts go first, as their addresses are read
    // from the array.
    for (int i = 0; i < count; ++i)
        qzFree(texts[i]);
    qzFree(texts);
}

TEST_F(Lists, DoubleClickOnASingleListSelectsThenActs) {
    qzHandle list = makeList(qzListSingle, {"a", "b", "c"});
    EXPECT_EQ(0, qzListFirstSelected(list));
    // Setting the selection in wx sends no event, so the click and the double click are sent by
    // hand in the order a user causes them. Index 2 is reported as position 3.
    box(list)->SetSelection(2);
    send(box(list), wxEVT_LISTBOX, 2);
    send(box(list), wxEVT_LISTBOX_DCLICK, 2);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(23, calls()[0].record.word[0]);
    EXPECT_EQ(3, calls()[0].record.word[1]);
    EXPECT_EQ(27, calls()[1].record.word[0]);
    EXPECT_EQ(3, calls()[1].record.word[1]);
    EXPECT_EQ(1, calls()[1].record.word[3]) << "the length of \"c\"";
}

TEST_F(Lists, SelectBeyondTheLastItemDoesNothing) {
    qzHandle list = makeList(qzListSingle, {"a", "b", "c"});
    // The last argument asks for the callback, but with three items position 9 selects nothing and
    // so reports nothing.
    qzListSelect(list, 9, true);
    EXPECT_EQ(0, qzListCountSelected(list));
    EXPECT_TRUE(calls().empty());
    qzListSelect(list, 2, true);
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(2, calls()[0].record.word[1]);
    char* text = qzListSelectedText(list);
    EXPECT_STREQ("b", text);
    qzFree(text);
}

// Only the second select asks for the callback, so there is one call, and its word 5 counts both
// selected items. Inverting 1 and 3 leaves position 2.
TEST_F(Lists, MultipleSelectionReportsEverySelectedItem) {
    qzHandle list = makeList(qzListMultiple, {"a", "b", "c"});
    qzListSelect(list, 1, false);
    qzListSelect(list, 3, true);
    ASSERT_EQ(1u, calls().size());
    const qzCallbackRecord& r = calls()[0].record;
    EXPECT_EQ(24, r.word[0]);
    EXPECT_EQ(2, r.word[5]);
    qzListInvertSelection(list);
    EXPECT_EQ(2, qzListFirstSelected(list));
    qzListSelectAll(list);
    EXPECT_EQ(3, qzListCountSelected(list));
    qzListDeselectAll(list);
    int* positions = nullptr;
    // Starts at -1 so that the 0 below proves the call wrote it even with nothing selected.
    int count = -1;
    EXPECT_EQ(0, qzListGetSelected(list, &positions, &count));
    EXPECT_EQ(0, count);
    qzFree(positions);
}

} // namespace
