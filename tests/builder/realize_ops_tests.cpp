/*
 * Tests the operations on realized widgets by comparing the builder's record with the live toolkit
 * control. A test describes widgets, realizes them, then either calls the record's methods or
 * imitates a user by changing the control and sending its event. Handlers write into one shared
 * log, which the fixture clears before a test, so both the calls and their order can be checked.
 * Positions and selections given to the record's methods count from 1, while the wx controls count
 * from 0.
 */
#include "qzapi_wx/src/notebook.h"
#include "qzapi_wx/src/qzpulldown.h"
#include "qzapi_wx/src/qzwindows.h"
#include "qzapi_wx/src/qzwxbuttons.h"
#include "qzapi_wx/src/qzwxlist.h"
#include "tests/builder/realize_fixture.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <string>
#include <vector>

namespace {

// What the handlers saw; the callbacks are plain function pointers.
struct Seen {
    std::vector<std::string> events;
    // No test expects 0 here, so a handler that didn't run can't pass unnoticed.
    int selectionDuringChange = 0, storedDuringChange = 0, pageDuringChange = 0;
};
Seen seen;

// The list ends at a 0, which item numbers starting from 1 leave free. {1, 3, 0} becomes "1,3,"
// and an empty list becomes "".
std::string numbers(const int* list) {
    std::string s;
    for (; *list != 0; ++list)
        s += std::to_string(*list) + ",";
    return s;
}

void onSelect(SimpleWidget*, const int* lost, const int* gained) {
    seen.events.push_back("select -" + numbers(lost) + " +" + numbers(gained));
}

void onChange(SimpleWidget* w, int n) {
    // -2 marks a widget that has no selection method.
    seen.selectionDuringChange = w->GetSelection ? w->GetSelection(w) : -2;
    // The stored choice counts from 0, so 1 is added to compare it with GetSelection. A toggle's
    // state is taken as it is.
    seen.storedDuringChange = w->kind == SimpleKindToggle ? w->state : w->choice + 1;
    seen.events.push_back("change " + std::to_string(n));
}

void onPage(SimpleWidget* nb, int page) {
    // Asked inside the handler, to show which page the record still reports at that moment.
    seen.pageDuringChange = nb->GetPage(nb);
    seen.events.push_back("page " + std::to_string(page));
}

// Reads the toolkit's side, not the record. The caller owns the strings as well as the array, so
// each string is freed before the array that holds it.
std::vector<std::string> toolkitItems(SimpleWidget* list) {
    char** texts = nullptr;
    int count = 0;
    qzListGetItems(list->native, &texts, &count);
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
        items.emplace_back(texts[i]);
        qzFree(texts[i]);
    }
    qzFree(texts);
    return items;
}

class RealizedOps : public RealizedForm {
  protected:
    void SetUp() override {
        seen = Seen{};
        RealizedForm::SetUp();
    }
};

TEST_F(RealizedOps, ListWithoutMarksStartsOnItemOneAndReportsIt) {
    BeginSimpleTable("t", 1);
    const char* items[] = {"RUNNING", "[x]job x"};
    SimpleWidget* list = SimpleScrolledList("l", nullptr, 30, 4, items, 2);
    SimpleWidget* empty = SimpleScrolledList("e", nullptr, 30, 4, nullptr, 0);
    EndSimpleTable();
    list->OnSelect = onSelect;
    empty->OnSelect = onSelect;
    realize();
    // A single event for two lists: the filled one gains item 1 and loses nothing, and the empty
    // one stays silent. The "[x]" prefix is absent from the toolkit's text and marks nothing.
    EXPECT_EQ(std::vector<std::string>{"select - +1,"}, seen.events);
    EXPECT_EQ(1, list->IsSelected(list, 1));
    EXPECT_TRUE(qzListIsSelected(list->native, 1));
    EXPECT_EQ(0, qzListCountSelected(empty->native));
    EXPECT_EQ((std::vector<std::string>{"RUNNING", "job x"}), toolkitItems(list));
}

TEST_F(RealizedOps, UserSelectionReportsWhatWasLostAndGained) {
    BeginSimpleTable("t", 1);
    const char* items[] = {"a", "b", "c"};
    SimpleWidget* list = SimpleScrolledList("l", nullptr, 30, 4, items, 3);
    EndSimpleTable();
    realize();
    // Set after realization, so the automatic selection of item 1 isn't logged.
    list->OnSelect = onSelect;
    // The native window is a proxy around the real list box, and the event has to start at the
    // inner box.
    auto* box = dynamic_cast<qzwxProxyWidget*>(list->native->window)->list;
    // In wx, SetSelection sends no event, so the user's event is sent by hand. Index 2 is item 3,
    // and item 1 is lost because realization had selected it.
    box->SetSelection(2);
    send(box, wxEVT_LISTBOX, 2);
    EXPECT_EQ(std::vector<std::string>{"select -1, +3,"}, seen.events);
    EXPECT_EQ(3, list->NextSelected(list, 1));
}

TEST_F(RealizedOps, ListOperationsChangeTheToolkitListToo) {
    BeginSimpleTable("t", 1);
    SimpleWidget* list = SimpleScrolledMultiList("l", nullptr, 30, 4, nullptr, 0);
    EndSimpleTable();
    realize();
    // Position -1 appends, 1 inserts at the front and 0 appends as well: RUNNING, then x, RUNNING,
    // then x, RUNNING, tail.
    list->InsertItem(list, -1, "RUNNING");
    list->InsertItem(list, 1, "x");
    list->InsertItem(list, 0, "[v]tail");
    EXPECT_EQ((std::vector<std::string>{"x", "RUNNING", "tail"}), toolkitItems(list));
    list->ReplaceItem(list, 2, "[r]WAITING");
    list->SelectItem(list, 2, 1);
    list->SelectItem(list, 3, 1);
    list->SelectItem(list, 3, 0);
    EXPECT_TRUE(qzListIsSelected(list->native, 2));
    EXPECT_FALSE(qzListIsSelected(list->native, 3));
    // The list has three items, so a 10 reaches past its end. Items 2 and 3 go and x stays.
    list->DeleteItems(list, 2, 10);
    EXPECT_EQ(std::vector<std::string>{"x"}, toolkitItems(list));
    list->ClearItems(list);
    EXPECT_EQ(0, qzListCount(list->native));
    EXPECT_TRUE(list->items.empty());
}

// The pages' way of filling a list: cleared, then appended line by line in one handler. The
// toolkit inserts the run once the handler returns; the record and the toolkit then agree.
TEST_F(RealizedOps, ARunOfAppendsReachesTheToolkitInOrderWithItsSelection) {
    BeginSimpleTable("t", 1);
    const char* old[] = {"old 1", "old 2"};
    SimpleWidget* list = SimpleScrolledMultiList("l", nullptr, 30, 4, old, 2);
    EndSimpleTable();
    realize();
    list->ClearItems(list);
    std::vector<std::string> lines;
    for (int i = 1; i <= 500; ++i) {
        lines.push_back("job " + std::to_string(i));
        list->InsertItem(list, -1, lines.back().c_str());
    }
    list->InsertItem(list, -1, "[v]value line");
    lines.push_back("value line");
    // The record holds all 501 lines at once, before the event loop has run.
    EXPECT_EQ(501u, list->items.size());
    EXPECT_EQ(0, list->NextSelected(list, 1));
    // The mark has to be remembered and applied when the toolkit receives the items.
    list->SelectItem(list, 250, 1); // before the run has reached the toolkit
    qzPumpEvents();
    EXPECT_EQ(lines, toolkitItems(list));
    EXPECT_TRUE(qzListIsSelected(list->native, 250));
    EXPECT_EQ(1, qzListCountSelected(list->native));
    EXPECT_EQ(250, list->NextSelected(list, 1));
    // Inserting at 2 pushes the marked item from 250 to 251, while the append changes no
    // positions. Together they make 503 items.
    list->InsertItem(list, 2, "between");
    list->InsertItem(list, -1, "last");
    qzPumpEvents();
    const std::vector<std::string> items = toolkitItems(list);
    ASSERT_EQ(503u, items.size());
    EXPECT_EQ("between", items[1]);
    EXPECT_EQ("last", items.back());
    EXPECT_TRUE(qzListIsSelected(list->native, 251)) << "the selection moved with its item";
}

TEST_F(RealizedOps, TextKeptBeforeRealizationReachesTheField) {
    BeginSimpleTable("t", 1);
    SimpleWidget* text = SimpleTextInput("server", "Server  ", 20);
    EndSimpleTable();
    // No control exists yet, so the record keeps the text until realization.
    text->SetText(text, "27000@host");
    realize();
    EXPECT_EQ("27000@host", text->GetText(text).value_or("none"));
    text->SetText(text, "other");
    // qzGetText hands over a string that the caller frees.
    char* live = qzGetText(text->native);
    EXPECT_STREQ("other", live);
    qzFree(live);
    EXPECT_EQ("server", text->native->name);
}

TEST_F(RealizedOps, ButtonAndEnterReachTheApplication) {
    // Static, because the handlers are lambdas without captures. Both are reset below for repeated
    // runs.
    static std::string entered;
    static int pressed = 0;
    entered.clear();
    pressed = 0;
    BeginSimpleTable("t", 1);
    SimpleWidget* text = SimpleTextInput("in", nullptr, 20);
    SimpleWidget* button = SimpleButton("go", nullptr, "Go");
    EndSimpleTable();
    text->OnEnter = [](SimpleWidget*, const char* t) { entered = t; };
    button->OnActivate = [](SimpleWidget*) { ++pressed; };
    realize();
    text->SetText(text, "typed");
    send(text->native->window, wxEVT_TEXT_ENTER);
    EXPECT_EQ("typed", entered);
    auto* toggle = static_cast<wxToggleButton*>(button->native->window);
    // A real click flips the button before its event arrives, so the value is set first.
    toggle->SetValue(true);
    send(toggle, wxEVT_TOGGLEBUTTON, 1);
    EXPECT_EQ(1, pressed);
}

TEST_F(RealizedOps, MenuChangeSeesTheNewChoiceLiveAndTheOldStored) {
    BeginSimpleTable("t", 1);
    SimpleWidget* menu = SimpleOptionMenuV("m", nullptr, "localhost", "[]Specify a Server",
                                           static_cast<const char*>(nullptr));
    SimpleWidget* text = SimpleTextInput("txt", nullptr, 20);
    EndSimpleTable();
    // Item 1 counts from 0, so the input belongs to the second entry, "Specify a Server". It
    // starts hidden because the first entry is chosen.
    menu->paired = text;
    menu->pairedItem = 1;
    text->flags |= SimpleSubordinate | SimplePaired;
    text->Hide(text);
    SimpleForceHide(text);
    menu->OnChange = onChange;
    realize();
    EXPECT_EQ(1, menu->GetSelection(menu));
    EXPECT_FALSE(qzIsManaged(text->native));
    auto* choice = dynamic_cast<qzwxChoiceContainer*>(menu->native->window)->choice;
    choice->SetSelection(1);
    send(choice, wxEVT_CHOICE, 1);
    EXPECT_EQ(std::vector<std::string>{"change 2"}, seen.events);
    // Inside the handler the control already shows entry 2 while the record still stores entry 1.
    // An application can compare old and new there; the record follows after the handler returns.
    EXPECT_EQ(2, seen.selectionDuringChange);
    EXPECT_EQ(1, seen.storedDuringChange);
    EXPECT_EQ(1, menu->choice);
    EXPECT_TRUE(qzIsManaged(text->native)) << "the paired input follows the choice";
    // 0 is below the first entry and selects entry 1, which hides the paired input again.
    menu->SetSelection(menu, 0);
    EXPECT_EQ(1, menu->GetSelection(menu));
    EXPECT_FALSE(qzIsManaged(text->native));
    EXPECT_EQ(1u, seen.events.size()) << "SetSelection calls nothing";
}

TEST_F(RealizedOps, RadioBoxAndToggleReportTheirChanges) {
    BeginSimpleTable("t", 1);
    SimpleWidget* radio =
        SimpleRadioBoxV("r", "Mode\n", 0, "one", "two", "three", static_cast<const char*>(nullptr));
    SimpleWidget* toggle = SimpleToggle("k", nullptr, "[no|yes] Restart");
    EndSimpleTable();
    // Both values are set before realization and must reach the controls without appearing in the
    // log.
    radio->SetSelection(radio, 3);
    toggle->SetState(toggle, 1);
    radio->OnChange = onChange;
    toggle->OnChange = onChange;
    realize();
    EXPECT_EQ(3, radio->GetSelection(radio));
    EXPECT_EQ(1, toggle->GetState(toggle));
    auto* box = dynamic_cast<qzRadioBox*>(radio->native->window);
    ASSERT_NE(nullptr, box);
    box->buttons[0]->SetValue(true);
    send(box->buttons[0], wxEVT_RADIOBUTTON, 1);
    auto* check = static_cast<wxCheckBox*>(toggle->native->window);
    check->SetValue(false);
    send(check, wxEVT_CHECKBOX, 0);
    // The radio box reports its item counted from 1, the toggle its state, here 0 for off.
    EXPECT_EQ((std::vector<std::string>{"change 1", "change 0"}), seen.events);
    EXPECT_EQ(0, radio->choice);
    EXPECT_EQ(0, toggle->state);
}

TEST_F(RealizedOps, NotebookCallsPageChangeBeforeStoringThePage) {
    SimpleWidget* nb = BeginNotebook("nb");
    SimpleWidget* tabs[3];
    for (int i = 0; i < 3; ++i) {
        tabs[i] = BeginNotebookTab(nullptr, ("Tab " + std::to_string(i + 1)).c_str());
        SimpleContainerMargins(10, 10);
        BeginSimpleTable(nullptr, 1);
        SimpleLabel(nullptr, "content");
        EndSimpleTable();
        EndNotebookTab();
    }
    EndNotebook();
    nb->SetPage(nb, 2);
    nb->OnPageChange = onPage;
    realize();
    auto* book = dynamic_cast<wxNotebook*>(nb->native->window);
    ASSERT_NE(nullptr, book);
    EXPECT_EQ(1, book->GetSelection()) << "the page chosen while building is current";
    EXPECT_TRUE(seen.events.empty());
    // Unlike SetPage this reports a change as a user's click would. Index 2 counts from 0 and
    // arrives as page 3.
    qzSetNotebookPage(nb->native, 2);
    EXPECT_EQ(std::vector<std::string>{"page 3"}, seen.events);
    // The handler runs before the new page is stored, so GetPage still answers 2.
    EXPECT_EQ(2, seen.pageDuringChange);
    EXPECT_EQ(3, nb->GetPage(nb));
    // Both numbers lie outside 1 to 3. After them the first page is current and no change has been
    // reported.
    nb->SetPage(nb, 99);
    nb->SetPage(nb, 0);
    EXPECT_EQ(0, book->GetSelection());
    EXPECT_EQ(1u, seen.events.size()) << "SetPage is not a user's change";
    EXPECT_EQ(tabs[0]->native->window, book->GetPage(0));
}

} // namespace
