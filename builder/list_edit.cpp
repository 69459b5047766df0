// Buttons (or an input's Enter) that add, insert, delete and replace items of a scrolled list.
#include "builder/list_edit.h"

#include "builder/build_state.h"
#include "builder/values.h"
#include "qzapi_wx/src/wxapi.h"

#include <cstdio>
#include <memory>

namespace {

using Mode = SimpleListEditMode;

// The input's text, or none after saying why it is ignored.
std::optional<std::string> inputText(SimpleWidget* input) {
    // A record without a GetText operation is treated like one with empty input.
    std::optional<std::string> text = input->GetText ? input->GetText(input) : std::nullopt;
    if (!text || text->empty()) {
        std::fputs("ScrolledListAdd() - ignorning - text item is empty\n", stdout);
        return std::nullopt;
    }
    return text;
}

int itemCount(const SimpleWidget* list) {
    return static_cast<int>(list->items.size());
}

// Positions count from 1, and marked is 0 when nothing is marked. With 5 items and item 3 marked
// the result is 3 for InsertBefore, 4 for InsertAfter and 6 for Append; with nothing marked it is
// 1, 6 and 6.
int insertPosition(Mode mode, int marked, int count) {
    if (mode == Mode::InsertBefore)
        return marked != 0 ? marked : 1;
    if (mode == Mode::InsertAfter)
        return marked != 0 ? marked + 1 : count + 1;
    return count + 1;
}

void insert(const SimpleListEdit& e) {
    const std::optional<std::string> text = inputText(e.input);
    if (!text)
        return;
    SimpleWidget* list = e.list;
    // Read before the insertion, which shifts the items from the new position on.
    const int marked = list->NextSelected(list, 1);
    const int position = insertPosition(e.mode, marked, itemCount(list));
    list->InsertItem(list, position, text->c_str());
    // The marked item moved down when the new one went in before it.
    if (marked != 0)
        list->SelectItem(list, marked >= position ? marked + 1 : marked, 0);
    // With item 3 marked, InsertBefore puts the new item at 3, unmarks the old one at 4 and marks
    // 3. The unmarking matters for a multiple list; a single list ignores it and drops the old
    // mark in this call.
    list->SelectItem(list, position, 1);
    e.input->SetText(e.input, "");
}

// Runs from the last item to the first, so a deletion moves just the items already visited and the
// numbers still to come stay right.
void deleteMarked(SimpleWidget* list) {
    for (int n = itemCount(list); n >= 1; --n)
        if (list->IsSelected(list, n) == 1)
            list->DeleteItems(list, n, 1);
}

// Replaces the first marked item and leaves other marked ones alone. The input is cleared only
// after a replacement, so ignored text stays in the field.
void replaceMarked(const SimpleListEdit& e) {
    const std::optional<std::string> text = inputText(e.input);
    if (!text)
        return;
    const int marked = e.list->NextSelected(e.list, 1);
    if (marked == 0) {
        std::fputs("ScrolledListEdit() - ignoring - no item selected to replace\n", stdout);
        return;
    }
    e.list->ReplaceItem(e.list, marked, text->c_str());
    e.input->SetText(e.input, "");
}

// The client data is the address of the SimpleListEdit that the record's binding pointer keeps
// alive, so the record must outlive the callback.
void onTrigger(qzHandle, qzWord clientData, qzCallbackRecord*) {
    SimpleRunListEdit(*reinterpret_cast<const SimpleListEdit*>(clientData));
}

// Can run twice for one record, from bind and from the realization pass; the attached flag keeps
// the callback from being added twice. A trigger without a native widget leaves the flag unset, so
// a later call can still succeed.
void attach(SimpleWidget* binding) {
    auto* edit = static_cast<SimpleListEdit*>(binding->binding.get());
    if (edit->attached || edit->trigger->native == nullptr)
        return;
    qzAddCallback(edit->trigger->native, 0, onTrigger, reinterpret_cast<qzWord>(edit));
    edit->attached = true;
}

void bind(Mode mode, SimpleWidget* list, SimpleWidget* input, SimpleWidget* button) {
    // Without a button the input itself triggers the edit. ScrolledListDelete passes no input, so
    // there a missing button means that nothing is bound.
    SimpleWidget* trigger = button != nullptr ? button : input;
    if (list == nullptr || trigger == nullptr || (mode != Mode::Delete && input == nullptr))
        return;
    if (mode != Mode::Delete)
        input->flags |= SimpleSubordinate;
    auto edit = std::make_shared<SimpleListEdit>();
    *edit = {mode, trigger, mode == Mode::Delete ? nullptr : input, list, false};
    // The record owns the binding data for as long as the form's records live; a realized
    // trigger is attached at once, any other by the realization pass.
    auto record = SimpleNewRecord(SimpleKindListEdit, nullptr);
    record->binding = edit;
    record->Attach = attach;
    SimpleWidget* pushed = SimplePushRecord(std::move(record));
    if (trigger->native != nullptr)
        attach(pushed);
}

} // namespace

void SimpleRunListEdit(const SimpleListEdit& e) {
    switch (e.mode) {
    case Mode::Append:
    case Mode::InsertBefore:
    case Mode::InsertAfter:
        insert(e);
        break;
    case Mode::Delete:
        deleteMarked(e.list);
        break;
    case Mode::Replace:
        replaceMarked(e);
        break;
    }
}

void ScrolledListAdd(SimpleWidget* list, SimpleWidget* input, SimpleWidget* button) {
    bind(Mode::Append, list, input, button);
}

void ScrolledListInsertBefore(SimpleWidget* list, SimpleWidget* input, SimpleWidget* button) {
    bind(Mode::InsertBefore, list, input, button);
}

void ScrolledListInsertAfter(SimpleWidget* list, SimpleWidget* input, SimpleWidget* button) {
    bind(Mode::InsertAfter, list, input, button);
}

void ScrolledListDelete(SimpleWidget* list, SimpleWidget* button) {
    bind(Mode::Delete, list, nullptr, button);
}

void ScrolledListEdit(SimpleWidget* list, SimpleWidget* input, SimpleWidget* button) {
    bind(Mode::Replace, list, input, button);
}
