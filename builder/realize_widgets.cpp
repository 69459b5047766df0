/*
 * Creates the toolkit widgets of a single record that is not a container and connects their events
 * to it. SimpleRealizeWidget picks a function by kind, which places the optional label, creates
 * the widget beside or below it and hands over the record's address as client data. The callbacks
 * turn that address back into the record, bring its choice, state or marks up to date and call the
 * application's handler if one is set. Afterwards showCreated manages label and widget together,
 * or hides both.
 */
#include "builder/realize_widgets.h"

#include "builder/build_state.h"
#include "builder/realize.h"
#include "builder/records.h"
#include "qzapi_wx/src/qzpulldown.h"
#include "qzapi_wx/src/qzwindows.h"
#include "qzapi_wx/src/qzwxbuttons.h"
#include "qzapi_wx/src/qzwxlist.h"
#include "qzapi_wx/src/wxapi.h"

#include <vector>

namespace {

const SimpleMeasuring& measure() {
    return SimpleState().measuring;
}

SimpleWidget* recordOf(qzWord data) {
    return reinterpret_cast<SimpleWidget*>(data);
}

// Stores the record's address, which recordOf turns back in the callback. The record must
// therefore stay at that address as long as its widget can report events.
qzCallbackPair pairFor(qzCallbackFn function, SimpleWidget* w) {
    return qzCallbackPair{function, reinterpret_cast<qzWord>(w)};
}

// Creates the label of a widget of the given size and returns where the widget goes.
wxPoint placeLabel(SimpleWidget* w, qzHandle parent, int widgetHeight) {
    const qzMetricsRecord& m = *measure().metrics;
    // Without a label the gap is a plain indent.
    if (w->labelText.empty())
        return {w->x0 + w->gap, w->y0};
    const int labelWidth = measure().LabelWidth(w->labelText);
    // A label on the left is centred on the widget's height: a label 20 high beside a widget 30
    // high starts 5 lower than the record.
    const int labelY = w->labelAbove ? w->y0 : w->y0 + (widgetHeight - m.labelHeight) / 2;
    qzPosition at = SimplePixelPosition(w->x0, labelY, labelWidth, m.labelHeight);
    w->labelNative = qzCreateLabel(parent, w->labelText.c_str(), &at);
    if (w->labelAbove)
        return {w->x0 + w->gap, w->y0 + m.labelHeight + m.gap2Y};
    // With x0 10, a label 50 wide, gap2X 4 and a gap of 20 the widget starts at 84.
    return {w->x0 + labelWidth + m.gap2X + w->gap, w->y0};
}

// Label above at the record's corner, for radio boxes and lists.
void placeTopLabel(SimpleWidget* w, qzHandle parent) {
    if (w->labelText.empty())
        return;
    qzPosition at = SimplePixelPosition(w->x0, w->y0, measure().LabelWidth(w->labelText),
                                        measure().metrics->labelHeight);
    w->labelNative = qzCreateLabel(parent, w->labelText.c_str(), &at);
}

void buttonPressed(qzHandle, qzWord data, qzCallbackRecord*) {
    SimpleWidget* w = recordOf(data);
    if (w->OnActivate != nullptr)
        w->OnActivate(w);
}

void textEntered(qzHandle, qzWord data, qzCallbackRecord*) {
    SimpleWidget* w = recordOf(data);
    if (w->OnEnter == nullptr)
        return;
    // The text belongs to this callback and is freed right after the handler, so a handler that
    // wants to keep it must copy it. Null is passed on as "".
    char* text = qzGetText(w->native);
    w->OnEnter(w, text != nullptr ? text : "");
    qzFree(text);
}

// OnChange sees the new choice in the widget while the stored one is still the old.
void choiceMade(SimpleWidget* w, int choice) {
    // Picking the current choice again is no change: the handler is not called and nothing is
    // followed.
    if (choice == w->choice)
        return;
    // Handlers count choices from 1 while the record counts from 0, so the first entry is reported
    // as 1.
    if (w->OnChange != nullptr)
        w->OnChange(w, choice + 1);
    w->choice = choice;
    SimpleFollowChoice(w, choice);
}

void menuChosen(qzHandle, qzWord data, qzCallbackRecord*) {
    SimpleWidget* w = recordOf(data);
    choiceMade(w, qzGetSelection(w->native));
}

void radioChosen(qzHandle, qzWord data, qzCallbackRecord*) {
    SimpleWidget* w = recordOf(data);
    choiceMade(w, qzRadioGet(w->native));
}

void toggleFlipped(qzHandle, qzWord data, qzCallbackRecord*) {
    SimpleWidget* w = recordOf(data);
    // The state is flipped in the record, not read from the check box, so the two must start out
    // equal; realizeToggle sees to that. Unlike choiceMade, OnChange runs when the new state is
    // already stored.
    w->state = !w->state;
    if (w->OnChange != nullptr)
        w->OnChange(w, w->state);
    SimpleFollowChoice(w, w->state);
}

// Turns the toolkit's list of positions, counted from 1, into one flag per item. With 3 items,
// position 3 sets now[2] and position 4 would be dropped. The array of positions is freed here.
std::vector<bool> toolkitSelection(SimpleWidget* w) {
    std::vector<bool> now(w->items.size(), false);
    int* positions = nullptr;
    int count = 0;
    qzListGetSelected(w->native, &positions, &count);
    for (int i = 0; i < count; ++i)
        if (positions[i] >= 1 && positions[i] <= static_cast<int>(now.size()))
            now[positions[i] - 1] = true;
    qzFree(positions);
    return now;
}

// Compares the record's marks with the toolkit's selection and reports the difference. If item 2
// was marked and the user picks item 4 in a single list, the handler gets lost {2, 0} and gained
// {4, 0}. The marks are updated in the loop, so the handler already sees the new ones.
void listSelected(qzHandle, qzWord data, qzCallbackRecord*) {
    SimpleWidget* w = recordOf(data);
    const std::vector<bool> now = toolkitSelection(w);
    std::vector<int> lost, gained;
    for (size_t i = 0; i < w->items.size(); ++i) {
        const bool was = w->items[i].selected != 0;
        if (was && !now[i])
            lost.push_back(static_cast<int>(i) + 1);
        else if (!was && now[i])
            gained.push_back(static_cast<int>(i) + 1);
        w->items[i].selected = now[i] ? 1 : 0;
    }
    // Must be tested before the closing zeros are added, after which neither vector is empty.
    if (lost.empty() && gained.empty())
        return;
    // Zero ends each array, which works because item numbers start at 1. Both arrays are local, so
    // the handler can use them only during the call.
    lost.push_back(0);
    gained.push_back(0);
    if (w->OnSelect != nullptr)
        w->OnSelect(w, lost.data(), gained.data());
}

void realizeLabel(SimpleWidget* w, qzHandle parent) {
    qzPosition at = SimplePixelPosition(w->x0, w->y0, w->width(), w->height());
    w->native = qzCreateLabel(parent, w->text.c_str(), &at);
}

void realizeButton(SimpleWidget* w, qzHandle parent) {
    const int width = measure().ButtonWidth(w->text), height = measure().metrics->buttonHeight;
    const wxPoint p = placeLabel(w, parent, height);
    qzPosition at = SimplePixelPosition(p.x, p.y, width, height);
    const qzCallbackPair pressed = pairFor(buttonPressed, w);
    w->native = qzCreateButton(parent, w->text.c_str(), &at, &pressed, nullptr);
}

void realizeTextInput(SimpleWidget* w, qzHandle parent) {
    // The field's own font may measure differently once the first field exists; the field
    // keeps the width its cell was laid out for.
    const int width = w->fieldWidth, height = measure().metrics->textHeight;
    const wxPoint p = placeLabel(w, parent, height);
    qzPosition at = SimplePixelPosition(p.x, p.y, width, height);
    const qzCallbackPair entered = pairFor(textEntered, w);
    qzTextSpec spec;
    // Text set before the widget existed waits in keptText. The spec just points into it, so it is
    // reset only after the field has been created.
    spec.text = w->keptText ? w->keptText->c_str() : nullptr;
    w->native = qzCreateTextField(parent, w->name.c_str(), &at, &entered, nullptr, &spec);
    w->keptText.reset();
}

void realizeOptionMenu(SimpleWidget* w, qzHandle parent) {
    const int height = measure().metrics->choiceHeight;
    const wxPoint p = placeLabel(w, parent, height);
    qzPosition at = SimplePixelPosition(p.x, p.y, w->menuWidth, height);
    std::vector<qzMenuEntry> entries;
    // The entries point at the labels inside w->items, so the items must not change before the
    // menu is created.
    for (const SimpleItem& item : w->items)
        entries.push_back(qzMenuEntry{item.label.c_str(), reinterpret_cast<qzWord>(w), nullptr});
    qzMenuSpec spec;
    spec.current = w->choice;
    spec.count = static_cast<int>(entries.size());
    spec.items = entries.data();
    const qzCallbackPair chosen = pairFor(menuChosen, w);
    w->native = qzCreateOptionMenu(parent, "option_menu", &at, &chosen, nullptr, &spec);
}

void realizeRadioBox(SimpleWidget* w, qzHandle parent) {
    placeTopLabel(w, parent);
    // The buttons' area is stored relative to the record's corner, so the label above needs no
    // extra offset here.
    qzPosition at =
        SimplePixelPosition(w->x0 + w->areaX, w->y0 + w->areaY, w->areaWidth, w->areaHeight);
    const qzCallbackPair chosen = pairFor(radioChosen, w);
    std::vector<qzRadioItem> items;
    // The items share one callback pair, a local that has to stay in scope until the creation call
    // below; radioChosen asks the box itself which item was chosen.
    for (const SimpleItem& item : w->items)
        items.push_back(qzRadioItem{item.label.c_str(), nullptr, &chosen, 0, nullptr});
    qzRadioSpec spec;
    spec.columns = w->perRow;
    spec.count = static_cast<int>(items.size());
    spec.selected = w->choice;
    spec.items = items.data();
    w->native = qzCreateRadioBox(parent, "radio_box", &at, 0, &spec);
}

void realizeToggle(SimpleWidget* w, qzHandle parent) {
    const int width = measure().ToggleWidth(w->text), height = measure().metrics->toggleHeight;
    const wxPoint p = placeLabel(w, parent, height);
    qzPosition at = SimplePixelPosition(p.x, p.y, width, height);
    const qzCallbackPair flipped = pairFor(toggleFlipped, w);
    w->native = qzCreateCheckBox(parent, w->text.c_str(), &at, &flipped, nullptr);
    // Brings the new check box in line with a state that is already on; toggleFlipped depends on
    // both agreeing.
    if (w->native != nullptr && w->state != 0)
        qzSetValue(w->native, QZR_STATE, w->state);
}

// The toolkit starts with the marked items; a list with none marked starts on item 1 and
// reports it, so the application sees the first selection.
void startSelection(SimpleWidget* w) {
    if (w->items.empty() || w->native == nullptr)
        return;
    bool anyMarked = false;
    for (const SimpleItem& item : w->items)
        anyMarked = anyMarked || item.selected != 0;
    if (!anyMarked) {
        qzListSelect(w->native, 1, false);
        // Called directly, as if the user had picked the item: item 1 is not marked in the record
        // yet, so it comes out as gained {1, 0} and the mark is set on the way.
        listSelected(w->native, reinterpret_cast<qzWord>(w), nullptr);
        return;
    }
    // Here the record's marks are the truth and the toolkit is made to match, including items that
    // it may have selected by itself. Nothing is reported, as the marks do not change.
    for (size_t i = 0; i < w->items.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (w->items[i].selected)
            qzListSelect(w->native, n, false);
        else
            qzListDeselect(w->native, n);
    }
}

void realizeList(SimpleWidget* w, qzHandle parent) {
    placeTopLabel(w, parent);
    const qzMetricsRecord& m = *measure().metrics;
    // The label's height comes off the top of the list: with labelHeight 20 and gap2Y 4 the list
    // starts 24 lower and is 24 shorter, so it stays inside the record's rectangle.
    const int top = w->labelText.empty() ? 0 : m.labelHeight + m.gap2Y;
    qzPosition at =
        SimplePixelPosition(w->x0 + w->gap, w->y0 + top, w->width() - w->gap, w->height() - top);
    std::vector<const char*> labels;
    for (const SimpleItem& item : w->items)
        labels.push_back(item.label.c_str());
    qzListSpec spec;
    spec.items = labels.data();
    spec.count = static_cast<int>(labels.size());
    spec.visibleRows = w->rows;
    // The kind decides whether several items can be selected at once.
    spec.policy = w->kind == SimpleKindMultiList ? qzListMultiple : qzListBrowse;
    const qzCallbackPair selected = pairFor(listSelected, w);
    w->native = qzCreateList(parent, w->name.c_str(), &at, &selected, nullptr, &spec);
    // Needs w->native, so it follows the creation. It can call OnSelect in the middle of the
    // realization pass, before this list is managed and before later records have their widgets.
    startSelection(w);
}

// Label and widget share one fate, so a hidden record hides both. Either can be null, for example
// the label of a record without label text.
void showCreated(SimpleWidget* w) {
    for (qzHandle h : {w->labelNative, w->native})
        if (h != nullptr)
            qzManage(h);
    if (w->flags & SimpleHidden)
        for (qzHandle h : {w->labelNative, w->native})
            if (h != nullptr)
                qzUnmanage(h);
}

} // namespace

void SimpleRealizeWidget(SimpleWidget* w, qzHandle parent) {
    switch (w->kind) {
    case SimpleKindLabel:
        realizeLabel(w, parent);
        break;
    case SimpleKindButton:
        realizeButton(w, parent);
        break;
    case SimpleKindTextInput:
        realizeTextInput(w, parent);
        break;
    case SimpleKindRadioBox:
        realizeRadioBox(w, parent);
        break;
    case SimpleKindOptionMenu:
        realizeOptionMenu(w, parent);
        break;
    case SimpleKindToggle:
        realizeToggle(w, parent);
        break;
    case SimpleKindList:
    case SimpleKindMultiList:
        realizeList(w, parent);
        break;
    // Kinds without a case, such as separators, return before showCreated, so a widget that was
    // made for them elsewhere is left as it is.
    default:
        return;
    }
    showCreated(w);
}
