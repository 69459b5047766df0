/*
 * Checks values and list bindings once the records have live wx widgets. A test lays out its
 * records in a table, calls realize(), acts on the live controls as a user would, and reads the
 * result through the record functions or straight from the toolkit. Controls are changed in two
 * steps, first the wx state and then the event. Bindings are made before realize() in one test and
 * after it in another, because both orders have to work.
 */
#include "qzapi_wx/src/qzpulldown.h"
#include "qzapi_wx/src/qzwxbuttons.h"
#include "qzapi_wx/src/qzwxlist.h"
#include "tests/builder/realize_fixture.h"

#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <string>
#include <vector>

namespace {

// Reads the items from the live list, not from the record, so a test can tell that a change
// reached the screen. The caller of qzListGetItems owns each string and the array, and the strings
// go first because the array holds their pointers.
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

std::string fieldText(SimpleWidget* input) {
    char* text = qzGetText(input->native);
    // The text is copied before qzFree releases it, and a null result counts as an empty field.
    std::string s = text ? text : "";
    qzFree(text);
    return s;
}

class RealizedValues : public RealizedForm {
  protected:
    SimpleWidget* serverMenu() {
        // The first item has no value of its own, the second an empty one. The typed null ends the
        // argument list, which carries no count.
        return SimpleOptionMenuV("server", nullptr, "localhost", "[]Specify a Server",
                                 static_cast<const char*>(nullptr));
    }
    // What the user's pick in the menu gives.
    void pick(SimpleWidget* menu, int item) {
        // The native window is a container, and the wxChoice that receives the event sits inside
        // it.
        auto* choice = dynamic_cast<qzwxChoiceContainer*>(menu->native->window)->choice;
        // Items count from 1 here and from 0 in wx, so item 2 becomes index 1. SetSelection sends
        // no event in wx, so the next line has to send it.
        choice->SetSelection(item - 1);
        send(choice, wxEVT_CHOICE, item - 1);
    }
    void press(SimpleWidget* button) {
        auto* toggle = static_cast<wxToggleButton*>(button->native->window);
        // SetValue changes the button without an event, so the handler runs only through the send
        // below.
        toggle->SetValue(true);
        send(toggle, wxEVT_TOGGLEBUTTON, 1);
    }
    // Runs `action` and returns what it printed.
    template <class F> std::string printed(F action) {
        // Googletest allows one stdout capture at a time, so calls to printed must not be nested.
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(RealizedValues, ServerMenuReadsTheInputOnlyWhileSpecifyIsChosen) {
    BeginSimpleTable("t", 1);
    SimpleWidget* menu = serverMenu();
    SimpleWidget* input = SimpleTextInput("host", nullptr, 20);
    EndSimpleTable();
    // The pairing is made before realize(), and the input must then start unmanaged because the
    // first item is chosen.
    SimpleComboInputPair(menu, 0, input);
    realize();
    EXPECT_FALSE(qzIsManaged(input->native));
    EXPECT_EQ(SimpleGetValue("server"), "localhost");

    pick(menu, 2);
    EXPECT_TRUE(qzIsManaged(input->native));
    qzSetText(input->native, "lic.example.org");
    EXPECT_EQ(SimpleGetValue("server"), "lic.example.org");
    // The host input gets no entry of its own here: its text appears as the value of the menu.
    EXPECT_EQ(SimpleGetValues(" "), "server='lic.example.org'");

    // Back on the first item, the text typed before no longer counts.
    pick(menu, 1);
    EXPECT_FALSE(qzIsManaged(input->native));
    EXPECT_EQ(SimpleGetValue("server"), "localhost");
}

TEST_F(RealizedValues, ServerMenuWithAppendedInput) {
    BeginSimpleTable("t", 2);
    SimpleWidget* menu = serverMenu();
    SimpleWidget* input = SimpleTextInput("port", nullptr, 6);
    EndSimpleTable();
    SimpleAppendInput(menu, input, nullptr);
    realize();
    // An appended input is shown beside every choice, unlike a paired one, so it is managed with
    // "localhost" chosen.
    EXPECT_TRUE(qzIsManaged(input->native));
    EXPECT_EQ(SimpleGetValue("server"), "localhost"); // the empty field adds nothing
    qzSetText(input->native, "31010");
    EXPECT_EQ(SimpleGetValue("server"), "localhost 31010");
}

TEST_F(RealizedValues, SetValueChoosesInTheLiveWidgets) {
    BeginSimpleTable("t", 1);
    SimpleWidget* menu = serverMenu();
    SimpleWidget* input = SimpleTextInput("host", nullptr, 20);
    SimpleWidget* list = SimpleScrolledMultiList("names", nullptr, 20, 4, nullptr, 0);
    EndSimpleTable();
    SimpleComboInputPair(menu, 0, input);
    realize();
    EXPECT_EQ(SimpleSetValue("server", "lic.example.org"), 15);
    // GetSelection reads the live menu and counts from 1, so 2 is the "[]" item at index 1.
    EXPECT_EQ(menu->GetSelection(menu), 2);
    EXPECT_TRUE(qzIsManaged(input->native));
    EXPECT_EQ(fieldText(input), "lic.example.org");
    // The count covers the blanks too: 3 + 3 + 3 + 2 + 2 characters make 13.
    EXPECT_EQ(SimpleSetValue("names", "ann   bob  cy"), 13);
    EXPECT_EQ(toolkitItems(list), (std::vector<std::string>{"ann", "bob", "cy"}));
}

TEST_F(RealizedValues, InsertAfterButtonAttachedAtRealization) {
    BeginSimpleTable("t", 1);
    SimpleWidget* list = SimpleScrolledMultiListV("names", nullptr, 20, 4, "a", "b", "c",
                                                  static_cast<const char*>(nullptr));
    SimpleWidget* input = SimpleTextInput("entry", nullptr, 20);
    SimpleWidget* button = SimpleButton("insert", nullptr, "Insert");
    EndSimpleTable();
    list->SelectItem(list, 2, 1);
    // No live button exists yet, so the binding has to wait in the records until realize().
    ScrolledListInsertAfter(list, input, button);
    realize();
    qzSetText(input->native, "x");
    // Item 2 is marked, so "x" goes in at 3 and "c" moves to 4. The mark moves to the new item and
    // the field is emptied, which the checks below read from both the toolkit and the record.
    EXPECT_EQ(printed([&] { press(button); }), "");
    EXPECT_EQ(toolkitItems(list), (std::vector<std::string>{"a", "b", "x", "c"}));
    EXPECT_TRUE(qzListIsSelected(list->native, 3));
    EXPECT_FALSE(qzListIsSelected(list->native, 2));
    EXPECT_EQ(list->IsSelected(list, 3), 1);
    EXPECT_EQ(list->IsSelected(list, 2), 0);
    EXPECT_EQ(fieldText(input), "");
    // The first press emptied the field, so the second adds nothing and the list stays at four
    // items.
    EXPECT_EQ(printed([&] { press(button); }),
              "ScrolledListAdd() - ignorning - text item is empty\n");
    EXPECT_EQ(toolkitItems(list).size(), 4u);
}

TEST_F(RealizedValues, BindingsOnLiveWidgetsAttachAtOnce) {
    BeginSimpleTable("t", 1);
    SimpleWidget* list = SimpleScrolledMultiListV("names", nullptr, 20, 4, "a", "b", "c",
                                                  static_cast<const char*>(nullptr));
    SimpleWidget* input = SimpleTextInput("entry", nullptr, 20);
    SimpleWidget* remove = SimpleButton("remove", nullptr, "Remove");
    SimpleWidget* replace = SimpleButton("replace", nullptr, "Replace");
    EndSimpleTable();
    realize();
    ScrolledListDelete(list, remove);
    ScrolledListEdit(list, input, replace);
    // With no button given, Enter in the field does the adding.
    ScrolledListAdd(list, input, nullptr); // Enter in the field
    list->SelectItem(list, 1, 1);
    list->SelectItem(list, 3, 1);
    // One press removes both marked items. Removing "a" moves "c" from 3 to 2, so "b" alone
    // remains only if the deletion allows for that shift.
    press(remove);
    EXPECT_EQ(toolkitItems(list), std::vector<std::string>{"b"});

    qzSetText(input->native, "z");
    // The removal left no mark, so there is nothing to replace and the field keeps its text for
    // the Enter that follows.
    EXPECT_EQ(printed([&] { press(replace); }),
              "ScrolledListEdit() - ignoring - no item selected to replace\n");
    EXPECT_EQ(fieldText(input), "z");
    send(input->native->window, wxEVT_TEXT_ENTER);
    EXPECT_EQ(toolkitItems(list), (std::vector<std::string>{"b", "z"}));
    // The added item is marked, and that mark is what lets the next press replace "z" with "y".
    EXPECT_TRUE(qzListIsSelected(list->native, 2));
    qzSetText(input->native, "y");
    press(replace);
    EXPECT_EQ(toolkitItems(list), (std::vector<std::string>{"b", "y"}));
}

TEST_F(RealizedValues, MultiListReadsTheUsersMarks) {
    BeginSimpleTable("t", 1);
    SimpleWidget* list = SimpleScrolledMultiListV("names", nullptr, 20, 4, "[1]one", "[2]two",
                                                  "[3]three", static_cast<const char*>(nullptr));
    EndSimpleTable();
    list->SelectItem(list, 2, 1);
    realize();
    // The mark set on item 2 before realize() carried over, so reading the selection gives its
    // bracket value, not its label. Reading all ignores marks and joins the values with blanks.
    SimpleSetReadSelected(list);
    EXPECT_EQ(SimpleGetValue("names"), "2");
    SimpleSetReadAll(list);
    EXPECT_EQ(SimpleGetValue("names"), "1 2 3");
}

} // namespace
