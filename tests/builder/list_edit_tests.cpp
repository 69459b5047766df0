/*
 * Checks how a button bound to a list and a text input edits the list: append, insert before or
 * after, delete and replace. A table of cases is run through one fixture method, which describes
 * the widgets, binds them and executes the binding directly, so no toolkit widget is needed. The
 * result is judged by the items with their marks, the printed message and the text left in the
 * input. A last test covers an input that acts as its own trigger.
 */
#include "fixed_metrics.h"

#include "builder/list_edit.h"

#include <string>
#include <vector>

namespace {

using Mode = SimpleListEditMode;

// label, or label* when marked
std::vector<std::string> marked(const SimpleWidget* list) {
    std::vector<std::string> all;
    for (const SimpleItem& item : list->items)
        all.push_back(item.label + (item.selected ? "*" : ""));
    return all;
}

// One row of the table: the starting marks and text, then the expected list, output and input
// text. The list itself starts as a, b, c in every row.
struct EditCase {
    Mode mode;
    bool multi;
    std::vector<int> marks; // 1-based items marked before
    const char* text;       // the input's text; null: never set
    std::vector<std::string> after;
    const char* printed;
    // Null means the input must still have no text, which differs from an empty string.
    const char* inputAfter;
};

// Compared byte for byte with the captured output, so the spelling is part of the expected value.
const char* const empty = "ScrolledListAdd() - ignorning - text item is empty\n";

class ListEdit : public FormTest {
  protected:
    // Binds before realization and runs the binding the realization would attach.
    std::string Run(const EditCase& c) {
        const char* const items[] = {"a", "b", "c"};
        list = c.multi ? SimpleScrolledMultiList("list", nullptr, 10, 3, items, 3)
                       : SimpleScrolledList("list", nullptr, 10, 3, items, 3);
        for (int n : c.marks)
            list->SelectItem(list, n, 1);
        // A null text skips SetText, so the case of an input never written to is kept apart from
        // one set to "".
        input = SimpleTextInput("entry", nullptr, 10);
        if (c.text != nullptr)
            input->SetText(input, c.text);
        SimpleWidget* button = SimpleButton("go", nullptr, "Go");
        bind(c.mode, button);
        // The button is described before the binding is made, so the binding is the last record.
        SimpleWidget* binding = SimpleState().widgets.back().get();
        EXPECT_EQ(binding->kind, SimpleKindListEdit);
        EXPECT_NE(binding->Attach, nullptr);
        return Printed(
            [&] { SimpleRunListEdit(*static_cast<SimpleListEdit*>(binding->binding.get())); });
    }
    // Delete takes no input, which is why its cases expect the text "keep" to survive.
    void bind(Mode mode, SimpleWidget* button) {
        switch (mode) {
        case Mode::Append:
            ScrolledListAdd(list, input, button);
            break;
        case Mode::InsertBefore:
            ScrolledListInsertBefore(list, input, button);
            break;
        case Mode::InsertAfter:
            ScrolledListInsertAfter(list, input, button);
            break;
        case Mode::Delete:
            ScrolledListDelete(list, button);
            break;
        case Mode::Replace:
            ScrolledListEdit(list, input, button);
            break;
        }
    }
    SimpleWidget* list = nullptr;
    SimpleWidget* input = nullptr;
};

TEST_F(ListEdit, EachModeEditsTheMarkedItems) {
    const char* noItem = "ScrolledListEdit() - ignoring - no item selected to replace\n";
    // With b marked, inserting after it gives a, b, x, c and moves the mark to x. Without a mark,
    // insert-after goes to the end and insert-before to the front. Replace writes x over each
    // marked item and leaves the marks. Empty or unset text changes nothing and prints a message;
    // replace without a mark also keeps the input's text.
    const EditCase cases[] = {
        {Mode::InsertAfter, true, {2}, "x", {"a", "b", "x*", "c"}, "", ""},
        {Mode::InsertAfter, false, {2}, "x", {"a", "b", "x*", "c"}, "", ""},
        {Mode::InsertAfter, true, {}, "x", {"a", "b", "c", "x*"}, "", ""},
        {Mode::InsertBefore, true, {2}, "x", {"a", "x*", "b", "c"}, "", ""},
        {Mode::InsertBefore, true, {}, "x", {"x*", "a", "b", "c"}, "", ""},
        {Mode::Append, true, {1}, "x", {"a", "b", "c", "x*"}, "", ""},
        {Mode::Append, true, {1}, "", {"a*", "b", "c"}, empty, ""},
        {Mode::Append, true, {1}, nullptr, {"a*", "b", "c"}, empty, nullptr},
        {Mode::InsertAfter, true, {}, "", {"a", "b", "c"}, empty, ""},
        {Mode::Delete, true, {1, 3}, "keep", {"b"}, "", "keep"},
        {Mode::Delete, true, {}, "keep", {"a", "b", "c"}, "", "keep"},
        {Mode::Replace, true, {2, 3}, "x", {"a", "x*", "c*"}, "", ""},
        {Mode::Replace, true, {}, "x", {"a", "b", "c"}, noItem, "x"},
        {Mode::Replace, true, {2}, "", {"a", "b*", "c"}, empty, ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << " text "
                                          << (c.text ? c.text : "(none)"));
        // Starts a fresh form for each row, so records and marks of the previous row don't carry
        // over.
        BeginSimpleWidgets(nullptr);
        EXPECT_EQ(Run(c), c.printed);
        EXPECT_EQ(marked(list), c.after);
        const std::optional<std::string> left = input->GetText(input);
        EXPECT_EQ(left.has_value(), c.inputAfter != nullptr);
        if (left && c.inputAfter) {
            EXPECT_EQ(*left, c.inputAfter);
        }
    }
}

TEST_F(ListEdit, TheInputBecomesSubordinateAndMayTriggerItself) {
    list = SimpleScrolledList("list", nullptr, 10, 3, nullptr, 0);
    input = SimpleTextInput("entry", nullptr, 10);
    // With no button given, the input itself becomes the trigger.
    ScrolledListAdd(list, input, nullptr);
    EXPECT_EQ(input->flags & SimpleSubordinate, SimpleSubordinate);
    const auto* edit = static_cast<SimpleListEdit*>(SimpleState().widgets.back()->binding.get());
    EXPECT_EQ(edit->trigger, input);
    EXPECT_FALSE(edit->attached); // no widget yet: the realization attaches it
    EXPECT_EQ(SimpleFind("entry"), input);
}

} // namespace
