/*
 * Implements a scrolled list as a wx list box inside a proxy panel, with exported functions that
 * take a handle and 1-based positions and turn them into wx's 0-based rows. A handle is first
 * resolved to its list box, normally inserting held appends on the way, so that counts and
 * positions include them. A user's selection travels from ProcessEvent to Notify, which picks the
 * reason by policy, fills a record with malloc'ed copies, calls the main callback and frees the
 * copies. The remembered row, lastSelected, ties creation, selection calls and Notify together for
 * the single-selection policies.
 */
#include "qzapi_wx/src/qzwxlist.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/errors.h"
#include "qzapi_wx/src/item_text.h"
#include "qzapi_wx/src/list_focus.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/strings.h"

#include <wx/sizer.h>

#include <cstdlib>

namespace {

// Browse and single share one wx style; what sets them apart is enforced in Notify and
// qzListDeselect. Combined bits such as 3 reach the default branch, which has no return value and
// so relies on qzRuntimeError not returning.
long policyStyle(int policy) {
    switch (policy) {
    case qzListBrowse:
    case qzListSingle:
        return wxLB_SINGLE | wxLB_HSCROLL;
    case qzListMultiple:
        return wxLB_MULTIPLE | wxLB_HSCROLL;
    case qzListExtended:
        return wxLB_EXTENDED | wxLB_HSCROLL;
    default:
        qzRuntimeError("Unknown combinations of style flags!");
    }
}

// The list without inserting what AppendLater holds.
qzapiListBox* rawListOf(qzHandle h) {
    if (!qzGuard(h))
        return nullptr;
    // The handle may be the panel's or the list box's own; a widget of another kind gives null,
    // which callers treat as "do nothing".
    auto* proxy = dynamic_cast<qzwxProxyWidget*>(h);
    return proxy != nullptr ? proxy->list : dynamic_cast<qzapiListBox*>(h);
}

// The list with every held append inserted, as every function that reads or changes it needs.
qzapiListBox* listOf(qzHandle h) {
    qzapiListBox* list = rawListOf(h);
    if (list != nullptr)
        list->FlushAppends();
    return list;
}

bool isSingle(int policy) {
    return policy == qzListBrowse || policy == qzListSingle;
}

std::string itemText(const wxListBox* list, int index) {
    return list->GetString(static_cast<unsigned>(index)).utf8_string();
}

// With 3 items, 1 to 3 pass; 0 and 4 fail, and in an empty list no position passes.
bool inRange(const wxListBox* list, int position) {
    return position >= 1 && position <= static_cast<int>(list->GetCount());
}

// The selected indices (from 0) in order.
wxArrayInt selectedIndices(const wxListBox* list) {
    wxArrayInt indices;
    list->GetSelections(indices);
    return indices;
}

char** copyTexts(const wxListBox* list, const wxArrayInt& indices) {
    // The extra slot holds the closing null, so an empty selection still yields a valid array with
    // just that null.
    auto** texts = static_cast<char**>(std::malloc(sizeof(char*) * (indices.size() + 1)));
    for (size_t i = 0; i < indices.size(); ++i)
        texts[i] = qzCopyString(itemText(list, indices[i]));
    texts[indices.size()] = nullptr;
    return texts;
}

int* copyPositions(const wxArrayInt& indices) {
    // One slot more than needed keeps the size above zero for an empty selection. It is not a
    // terminator, so readers need the count.
    auto* positions = static_cast<int*>(std::malloc(sizeof(int) * (indices.size() + 1)));
    for (size_t i = 0; i < indices.size(); ++i)
        positions[i] = indices[i] + 1;
    return positions;
}

// Serves the records of both callers: the words one of them leaves unset must be zero, so that
// free does nothing and the loop is skipped. Words 2, 4, 5 and 6 must still hold what the caller
// stored, as the memory is freed through them.
void releaseRecord(qzCallbackRecord& record) {
    std::free(reinterpret_cast<char*>(record.word[2]));
    auto** texts = reinterpret_cast<char**>(record.word[4]);
    for (qzWord i = 0; texts != nullptr && i < record.word[5]; ++i)
        std::free(texts[i]);
    std::free(texts);
    std::free(reinterpret_cast<int*>(record.word[6]));
}

void callWithItem(qzapiListBox* list, qzWord reason, int index) {
    const std::string text = itemText(list, index);
    qzCallbackRecord record;
    record.word[0] = reason;
    record.word[1] = index + 1;
    record.word[2] = reinterpret_cast<qzWord>(qzCopyString(text));
    // The length counts UTF-8 bytes, not characters: a lone "é" gives 2.
    record.word[3] = static_cast<qzWord>(text.size());
    qzCallWidgetCallback(list, list->callback, &record);
    releaseRecord(record);
}

// Reports the whole selection, not the row that changed: with rows 0 and 2 selected, word 5 is 2
// and word 6 points to 1 and 3.
void callWithSelection(qzapiListBox* list, qzWord reason) {
    const wxArrayInt indices = selectedIndices(list);
    qzCallbackRecord record;
    record.word[0] = reason;
    record.word[4] = reinterpret_cast<qzWord>(copyTexts(list, indices));
    record.word[5] = static_cast<qzWord>(indices.size());
    record.word[6] = reinterpret_cast<qzWord>(copyPositions(indices));
    qzCallWidgetCallback(list, list->callback, &record);
    releaseRecord(record);
}

} // namespace

qzapiListBox::qzapiListBox(wxWindow* parent, const std::string& name, long style, int p)
    : wxListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, style,
                wxDefaultValidator, "listBox"),
      qzCBWidget(name), policy(p) {}

void qzapiListBox::AppendLater(std::string utf8) {
    pendingAppends.push_back(std::move(utf8));
    // One queued call serves the whole run of appends; later texts just join those held.
    if (flushQueued)
        return;
    flushQueued = true;
    CallAfter([this] { FlushAppends(); }); // dropped with the list if it goes first
}

void qzapiListBox::FlushAppends() {
    // Cleared even when nothing is held, so that the next append queues a call again. DropAppends
    // leaves the flag set, as the call is still queued and will pick up texts appended after the
    // drop.
    flushQueued = false; // a queued call that finds nothing held does nothing
    if (pendingAppends.empty())
        return;
    // Built in place: wxString has no move constructor, so every copy would allocate.
    std::vector<wxString> items;
    items.reserve(pendingAppends.size());
    for (const std::string& text : pendingAppends) {
        items.emplace_back(text.c_str(), wxConvUTF8);
        // wxConvUTF8 yields an empty string for bytes that are not valid UTF-8. An empty result
        // from a non-empty text therefore means a failed conversion, and qzItemText converts it
        // instead.
        if (items.back().empty() && !text.empty())
            items.back() = qzItemText(text.c_str());
    }
    // Emptied before the insertion, so a flush reached while Append runs would find nothing and
    // could not insert the items twice.
    pendingAppends.clear();
    Append(static_cast<unsigned>(items.size()), items.data());
}

void qzapiListBox::GetXResVal(int resource, qzWord* out) {
    FlushAppends();
    if (resource == QZR_ITEM_COUNT)
        *out = static_cast<qzWord>(GetCount());
    else
        qzCBWidget::GetXResVal(resource, out);
}

// Turns a selection into one callback at most. A double-click has its own reason only under the
// browse and single policies; in the other lists it reports the selection like a click.
void qzapiListBox::Notify(bool doubleClick) {
    if (doubleClick && isSingle(policy)) {
        // The remembered row may lie beyond the end after deletions, so it is checked before its
        // text is read.
        if (lastSelected >= 0 && lastSelected < static_cast<int>(GetCount()))
            callWithItem(this, qzReasonDefaultAction, lastSelected);
        return;
    }
    if (!isSingle(policy)) {
        callWithSelection(this, policy == qzListMultiple ? qzReasonMultipleSelect
                                                         : qzReasonExtendedSelect);
        return;
    }
    const int current = GetSelection();
    // If a click empties a browse list whose remembered row was 2, row 2 is selected again and
    // reported as position 3. SetSelection sends no event, so this does not come back here. In a
    // single list the same click sets lastSelected to -1 and calls nothing.
    if (policy == qzListBrowse && current == wxNOT_FOUND && lastSelected >= 0 &&
        lastSelected < static_cast<int>(GetCount()))
        SetSelection(lastSelected); // the user cannot empty a browse list
    else
        lastSelected = current;
    // Asked anew, because the selection may just have been restored; from here on it equals
    // lastSelected.
    if (GetSelection() != wxNOT_FOUND)
        callWithItem(this, policy == qzListBrowse ? qzReasonBrowseSelect : qzReasonSingleSelect,
                     lastSelected);
}

bool qzapiListBox::ProcessEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    // The object test keeps out events that other windows pass on. The callback runs before the
    // event is routed further.
    if (event.GetEventObject() == this && (type == wxEVT_LISTBOX || type == wxEVT_LISTBOX_DCLICK))
        Notify(type == wxEVT_LISTBOX_DCLICK);
    return qzRouteEvent(*this, event, [this](wxEvent& e) { return wxListBox::ProcessEvent(e); });
}

qzwxProxyWidget::qzwxProxyWidget(wxWindow* parent, const std::string& name)
    : qzwxPanel(parent, name, 0) {}

// The second branch uses list without a test, so resources that are not the panel's can be set
// only after qzCreateList has assigned it.
void qzwxProxyWidget::SetXResVal(int resource, qzWord value) {
    if (qzWrapperPanelResource(resource))
        qzwxPanel::SetXResVal(resource, value);
    else
        list->SetXResVal(resource, value);
}

void qzwxProxyWidget::GetXResVal(int resource, qzWord* out) {
    if (qzWrapperPanelResource(resource))
        qzwxPanel::GetXResVal(resource, out);
    else
        list->GetXResVal(resource, out);
}

qzHandle qzCreateList(qzHandle parent, const char* name, const qzPosition* position,
                      const qzCallbackPair* callback, const qzOptions* extra,
                      const qzListSpec* spec) {
    if (!qzGuard(parent) || position == nullptr || spec == nullptr)
        return nullptr;
    const std::string listName = name != nullptr ? name : "";
    const int policy = spec->policy & 0xf;
    // Checked before any window is made, so a bad policy stops here with nothing half built.
    const long style = policyStyle(policy);
    auto* proxy = new qzwxProxyWidget(parent->window, listName + "_form");
    qzBindWidget(proxy, proxy);
    qzApplyPosition(proxy, *position);
    auto* list = new qzapiListBox(proxy, listName, style, policy);
    qzBindWidget(list, list);
    qzKeepSelectionOnFocus(list);
    proxy->list = list;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND);
    proxy->SetSizer(sizer);
    for (int i = 0; i < spec->count; ++i) {
        // Appended at once instead of held, because the client data needs the new row's index and
        // the selection below needs the rows. Both spec arrays must have count entries.
        const int at = list->Append(qzItemText(spec->items[i]));
        if (spec->clientData != nullptr)
            list->SetClientData(static_cast<unsigned>(at),
                                reinterpret_cast<void*>(spec->clientData[i]));
    }
    // With 3 items and selected 7, the request counts as none: a browse list then starts on its
    // first item, the others start with no selection.
    int first = spec->selected >= 1 && spec->selected <= spec->count ? spec->selected : 0;
    if (first == 0 && policy == qzListBrowse && spec->count > 0)
        first = 1;
    if (first > 0) {
        list->SetSelection(first - 1);
        // Must match the selection, since Notify restores and reports this row. The callback is
        // not installed yet, so creating the list reports nothing.
        list->lastSelected = first - 1;
    }
    if (callback != nullptr)
        list->SetXResVal(QZR_CALLBACK, reinterpret_cast<qzWord>(callback));
    qzApplyOptions(list, extra);
    proxy->Layout();
    return proxy;
}

int qzListCount(qzHandle w) {
    qzapiListBox* list = listOf(w);
    return list != nullptr ? static_cast<int>(list->GetCount()) : 0;
}

void qzListFreeze(qzHandle w) {
    if (qzapiListBox* list = listOf(w))
        list->Freeze();
}

void qzListThaw(qzHandle w) {
    // wx asserts on a Thaw without a matching Freeze, so a surplus call is ignored.
    if (qzapiListBox* list = listOf(w); list != nullptr && list->IsFrozen())
        list->Thaw();
}

void qzListGetItems(qzHandle w, char*** texts, int* count) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr || texts == nullptr || count == nullptr)
        return;
    wxArrayInt all;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        all.push_back(static_cast<int>(i));
    *texts = copyTexts(list, all);
    *count = static_cast<int>(all.size());
}

void qzListGetSelectedItems(qzHandle w, char*** texts, int** positions, int* count) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr || texts == nullptr || positions == nullptr || count == nullptr)
        return;
    // Texts and positions come from one snapshot, so entry i of both describes the same row.
    const wxArrayInt indices = selectedIndices(list);
    *texts = copyTexts(list, indices);
    *positions = copyPositions(indices);
    *count = static_cast<int>(indices.size());
}

int qzListGetSelected(qzHandle w, int** positions, int* count) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr || positions == nullptr || count == nullptr)
        return 0;
    // The array is allocated even when nothing is selected, so the caller has to release it after
    // a result of 0 too.
    const wxArrayInt indices = selectedIndices(list);
    *positions = copyPositions(indices);
    *count = static_cast<int>(indices.size());
    return indices.empty() ? 0 : 1;
}

void qzListAddItem(qzHandle w, const char* text, int position) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr)
        return;
    const wxString item = qzItemText(text);
    // With 3 items, position 2 inserts at row 1, while 0 or 4 appends; negative positions are
    // ignored.
    if (position == 0 || position > static_cast<int>(list->GetCount()))
        list->Append(item);
    else if (position >= 1)
        list->Insert(item, static_cast<unsigned>(position - 1));
}

void qzListAppendDeferred(qzHandle w, const char* text) {
    // Uses rawListOf because listOf would insert the held items on every call and undo the
    // batching.
    if (qzapiListBox* list = rawListOf(w))
        list->AppendLater(text != nullptr ? text : "");
}

bool qzListIsSelected(qzHandle w, int position) {
    qzapiListBox* list = listOf(w);
    return list != nullptr && inRange(list, position) && list->IsSelected(position - 1);
}

void qzListClear(qzHandle w) {
    if (qzapiListBox* list = rawListOf(w)) {
        // Without this the queued call would put the held items into the list after it was
        // cleared.
        list->DropAppends();
        list->Clear();
        list->lastSelected = -1;
    }
}

void qzListDeleteItems(qzHandle w, int count, int position) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr || count <= 0)
        return;
    list->Freeze();
    // The same position is deleted each time, as the following items move up. With 5 items,
    // position 4 and count 3, two are deleted and the range test ends the loop.
    for (int i = 0; i < count && inRange(list, position); ++i)
        list->Delete(static_cast<unsigned>(position - 1));
    list->Thaw();
    if (list->lastSelected >= static_cast<int>(list->GetCount()))
        list->lastSelected = -1;
}

void qzListDeleteItem(qzHandle w, int position) {
    qzListDeleteItems(w, 1, position);
}

void qzListSelect(qzHandle w, int position, bool notify) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr || !inRange(list, position))
        return;
    list->SetSelection(position - 1);
    // Notify records the new row itself; the silent path has to do so by hand, or a later
    // double-click would report the old one.
    if (notify)
        list->Notify(false);
    else if (isSingle(list->policy))
        list->lastSelected = position - 1;
}

void qzListDeselect(qzHandle w, int position) {
    qzapiListBox* list = listOf(w);
    if (list != nullptr && list->policy != qzListBrowse && inRange(list, position))
        list->Deselect(position - 1);
}

void qzListDeselectAll(qzHandle w) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr)
        return;
    // Loops over a copy of the selection, as each Deselect changes the original.
    for (int index : selectedIndices(list))
        list->Deselect(index);
}

void qzListSelectAll(qzHandle w) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr)
        return;
    list->Freeze();
    // Runs from the end so that a single-selection list, where each call replaces the one before,
    // ends on its first item.
    for (int i = static_cast<int>(list->GetCount()) - 1; i >= 0; --i)
        list->SetSelection(i);
    list->Thaw();
}

void qzListInvertSelection(qzHandle w) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr)
        return;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        if (list->IsSelected(static_cast<int>(i)))
            list->Deselect(static_cast<int>(i));
        else
            list->SetSelection(static_cast<int>(i));
    }
}

int qzListCountSelected(qzHandle w) {
    qzapiListBox* list = listOf(w);
    return list != nullptr ? static_cast<int>(selectedIndices(list).size()) : 0;
}

int qzListFirstSelected(qzHandle w) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr)
        return 0;
    const wxArrayInt indices = selectedIndices(list);
    return indices.empty() ? 0 : indices[0] + 1;
}

char* qzListSelectedText(qzHandle w) {
    qzapiListBox* list = listOf(w);
    if (list == nullptr)
        return nullptr;
    const wxArrayInt indices = selectedIndices(list);
    // Null stands for no selection; otherwise the caller owns the copy.
    return indices.empty() ? nullptr : qzCopyString(itemText(list, indices[0]));
}

void qzListReplaceItem(qzHandle w, const char* text, int position) {
    qzapiListBox* list = listOf(w);
    // A position out of range is ignored, not appended as in qzListAddItem.
    if (list != nullptr && inRange(list, position))
        list->SetString(static_cast<unsigned>(position - 1), qzItemText(text));
}

void qzListSetTopItem(qzHandle w, int position) {
    qzapiListBox* list = listOf(w);
    if (list != nullptr && inRange(list, position))
        list->SetFirstItem(position - 1);
}

int qzListGetTopItem(qzHandle w) {
    qzapiListBox* list = listOf(w);
    const int top = list != nullptr ? list->GetTopItem() : wxNOT_FOUND;
    return top == wxNOT_FOUND ? 0 : top + 1;
}
