/*
 * Builds option menus and keeps two parallel lists in step: the rows shown by the drop-down and
 * the item objects owned by the container's items vector. Insertion, relabelling and removal touch
 * both at the same index, and each row's client data points at its item. Creation places the
 * choice beside an optional title, hands the menu's callback to the items and fills the rows
 * through AppendItem. When the user picks a row, the choice records the item in lastChosen and
 * runs its own callback, while the container, on seeing the event, calls the callback stored in
 * the item.
 */
#include "qzapi_wx/src/qzpulldown.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/errors.h"
#include "qzapi_wx/src/item_text.h"
#include "qzapi_wx/src/metrics.h"
#include "qzapi_wx/src/position.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr std::int32_t qzCentreInCell = 0x8000;

qzwxChoiceContainer* containerOf(qzHandle h) {
    return qzGuard(h) ? dynamic_cast<qzwxChoiceContainer*>(h) : nullptr;
}

int countEntries(const qzMenuSpec& spec) {
    // A positive count is used as given, so such a table needs no closing entry. With a count of 0
    // or less the table must end in an entry with neither label nor sub-items, or the scan runs
    // past it: two labelled entries and an empty one give 2.
    if (spec.count > 0 || spec.items == nullptr)
        return spec.items != nullptr ? spec.count : 0;
    int n = 0;
    while (spec.items[n].label != nullptr || spec.items[n].subItems != nullptr)
        ++n;
    return n;
}

void addTitle(qzwxChoiceContainer* box, wxSizer* row, const char* title) {
    if (title == nullptr || *title == '\0')
        return;
    auto* label = new wxStaticText(box, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition,
                                   wxDefaultSize, 0, "staticText");
    row->Add(label, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, qzMetrics.gap2Y);
}

} // namespace

qzwxChoice::qzwxChoice(wxWindow* parent, const std::string& name)
    : wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
               wxDefaultValidator, "choice"),
      qzCBWidget(name) {}

wxSize qzwxChoice::DoGetBestSize() const {
    wxSize size = wxChoice::DoGetBestSize();
    if (qzMetrics.choiceHeight > 0)
        size.y = qzMetrics.choiceHeight;
    return size;
}

bool qzwxChoice::ProcessEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_CHOICE && event.GetEventObject() == this) {
        const int index = GetSelection();
        // Set before the callback runs, so the callback can already read the new choice.
        lastChosen =
            index >= 0 ? static_cast<qzPulldownWidgetItem*>(GetClientData(index)) : nullptr;
        qzCallWidgetCallback(this, callback, nullptr);
    }
    return qzRouteEvent(*this, event, [this](wxEvent& e) { return wxChoice::ProcessEvent(e); });
}

qzwxChoiceContainer::qzwxChoiceContainer(wxWindow* parent, const std::string& name)
    : qzwxPanel(parent, name, 0) {}

void qzwxChoiceContainer::SetXResVal(int resource, qzWord value) {
    if (resource == QZR_MENU_ITEM) {
        // The value is the address of an item of this menu, not an index; SetSelection then
        // changes the row without sending a choice event.
        const int index = IndexOf(reinterpret_cast<const qzPulldownWidgetItem*>(value));
        QZ_ASSERT(index >= 0);
        choice->SetSelection(index);
    } else if (qzWrapperPanelResource(resource)) {
        qzwxPanel::SetXResVal(resource, value);
    } else {
        choice->SetXResVal(resource, value);
    }
}

void qzwxChoiceContainer::GetXResVal(int resource, qzWord* out) {
    if (resource == QZR_MENU_ITEM) {
        // The address handed out is good only until the item is removed, for the container keeps
        // ownership.
        const int index = choice->GetSelection();
        *out = index >= 0 ? reinterpret_cast<qzWord>(items[index].get()) : 0;
    } else if (qzWrapperPanelResource(resource)) {
        qzwxPanel::GetXResVal(resource, out);
    } else {
        choice->GetXResVal(resource, out);
    }
}

bool qzwxChoiceContainer::ProcessEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_CHOICE && event.GetEventObject() == choice) {
        const int index = choice->GetSelection();
        if (index >= 0 && index < static_cast<int>(items.size())) {
            qzPulldownWidgetItem* item = items[index].get();
            qzCallbackRecord record;
            record.word[0] = 2;
            record.word[1] = index;
            record.word[2] = reinterpret_cast<qzWord>(item);
            if (item->callback.function != nullptr)
                item->callback.function(qzFindWidgetById(GetId(), true), item->callback.clientData,
                                        &record);
        }
    }
    return qzwxPanel::ProcessEvent(event);
}

void qzwxChoiceContainer::AppendItem(const std::string& label, qzWord clientData) {
    InsertItem(-1, label, clientData);
}

void qzwxChoiceContainer::InsertItem(int index, const std::string& label, qzWord clientData) {
    // The item copies itemFunction as it is now; changing the field later leaves existing items as
    // they are.
    auto item = std::make_unique<qzPulldownWidgetItem>(
        qzPulldownWidgetItem{label, this, qzCallbackPair{itemFunction, clientData}});
    const int count = static_cast<int>(items.size());
    // With 3 items, an index of 5 or -1 becomes 3, which appends, while 1 stays and pushes the
    // later items down.
    if (index < 0 || index >= count)
        index = count;
    // The row gets the raw pointer before std::move empties item. Each item has its own heap
    // block, so that pointer holds when the vector grows or shifts.
    choice->Insert(qzItemText(label.c_str()), static_cast<unsigned>(index), item.get());
    items.insert(items.begin() + index, std::move(item));
}

void qzwxChoiceContainer::ReplaceItemText(int index, const std::string& label) {
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    items[index]->label = label;
    choice->SetString(static_cast<unsigned>(index), qzItemText(label.c_str()));
}

void qzwxChoiceContainer::RemoveItem(int index) {
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    // The pointers to the item go first, in lastChosen and in the row, and the item itself is
    // freed last; otherwise they would dangle.
    if (choice->lastChosen == items[index].get())
        choice->lastChosen = nullptr;
    choice->Delete(static_cast<unsigned>(index));
    items.erase(items.begin() + index);
}

void qzwxChoiceContainer::RemoveItem(const std::string& label) {
    // Only the first item with this label goes, and the loop must end there, as the indexes after
    // it have shifted.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[i]->label == label)
            return RemoveItem(i);
}

void qzwxChoiceContainer::RemoveAll() {
    choice->lastChosen = nullptr;
    choice->Clear();
    items.clear();
}

// Compares addresses, so two items with the same label are still told apart.
int qzwxChoiceContainer::IndexOf(const qzPulldownWidgetItem* item) const {
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[i].get() == item)
            return i;
    return -1;
}

qzHandle qzCreateOptionMenu(qzHandle parent, const char* name, const qzPosition* position,
                            const qzCallbackPair* callback, const qzOptions* extra,
                            const qzMenuSpec* spec, qzWord* out) {
    if (!qzGuard(parent) || position == nullptr || spec == nullptr)
        return nullptr;
    auto* box = new qzwxChoiceContainer(parent->window, name != nullptr ? name : "");
    qzBindWidget(box, box);
    // A copy, so that the caller's own record keeps its flags.
    qzPosition placed = *position;
    if (!(placed.flags & QZ_HORIZONTAL))
        placed.flags |= qzCentreInCell;
    // Kept at its best height in the middle of its cell, whatever the flags.
    box->placementAdjust = qzAdjust::CentreAtBest;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addTitle(box, row, spec->title);
    box->choice = new qzwxChoice(box, "choice");
    qzBindWidget(box->choice, box->choice);
    row->Add(box->choice, 1, wxALIGN_CENTRE_VERTICAL);
    box->SetSizer(row);
    // Must come before the items are added, since each takes its callback from itemFunction; the
    // choice too must exist by now, as the rows go into it.
    box->itemFunction = callback != nullptr ? callback->function : nullptr;
    const int count = countEntries(*spec);
    for (int i = 0; i < count; ++i)
        box->AppendItem(spec->items[i].label != nullptr ? spec->items[i].label : "",
                        spec->items[i].clientData);
    if (spec->current >= 0 && spec->current < count)
        box->choice->SetSelection(spec->current);
    box->userData = spec->userData;
    qzApplyOptions(box, extra);
    qzApplyOptions(box->choice, extra);
    qzApplyPosition(box, placed);
    box->Layout();
    if (out != nullptr)
        *out = 0;
    return box;
}

// An index out of range is ignored, so -1 does not clear the selection.
void qzSetSelection(qzHandle w, int index) {
    qzwxChoiceContainer* box = containerOf(w);
    if (box != nullptr && index >= 0 && index < static_cast<int>(box->items.size()))
        box->choice->SetSelection(index);
}

// The result -1 also covers a handle that is no option menu.
int qzGetSelection(qzHandle w) {
    qzwxChoiceContainer* box = containerOf(w);
    return box != nullptr ? box->choice->GetSelection() : -1;
}
