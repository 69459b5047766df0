/*
 * Builds the records of a form's widgets with their sizes worked out in advance. A creator makes a
 * record, fills in the texts, items and operations it needs, sizes it from the measuring held in
 * SimpleState and hands it to SimpleAddWidget, whose plain pointer it returns. Sizing comes after
 * filling because it reads the label, gap and items from the record. The V forms gather their
 * arguments into an array and call the array form, so both give the same kind of record.
 */
#include "builder/widgets.h"

#include "builder/build_state.h"
#include "builder/label_arg.h"
#include "builder/placement.h"
#include "builder/widget_ops.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace {

// Looked up at each call and not cached, so sizes follow the measuring that is current.
const SimpleMeasuring& measure() {
    return SimpleState().measuring;
}

// The sizing functions read these label fields, so they are set before any size is computed.
std::unique_ptr<SimpleWidget> newWidget(int kind, const char* name, const SimpleLabelArg& label) {
    auto w = SimpleNewRecord(kind, name);
    w->labelText = label.text;
    w->labelAbove = label.above;
    w->gap = label.gap;
    return w;
}

// The size of a widget of `width` × `height` with its label above, on the left or absent.
void sizeWithLabel(SimpleWidget* w, int width, int height) {
    const SimpleMeasuring& m = measure();
    // The gap widens the record in all three layouts. For width 100, label width 50, gap 10 and
    // gap2X 5, the record is 110 wide without a label, max(50, 110) = 110 with the label above,
    // and 50 + 5 + 10 + 100 = 165 with it on the left.
    if (w->labelText.empty()) {
        w->x1 = width + w->gap;
        w->y1 = height;
    } else if (w->labelAbove) {
        w->x1 = std::max(m.LabelWidth(w->labelText), width + w->gap);
        w->y1 = m.metrics->labelHeight + m.metrics->gap2Y + height;
    } else {
        w->x1 = m.LabelWidth(w->labelText) + m.metrics->gap2X + w->gap + width;
        w->y1 = height;
    }
}

// Radio boxes and lists always put a label above, with the gap as the indent.
SimpleLabelArg labelAbove(const char* label) {
    SimpleLabelArg arg = SimpleParseLabel(label);
    arg.above = !arg.text.empty();
    return arg;
}

// A null array gives no items whatever the count, which lets lists start empty.
std::vector<SimpleItem> parseItems(const char* const* items, int count) {
    std::vector<SimpleItem> parsed;
    for (int i = 0; items != nullptr && i < count; ++i)
        parsed.push_back(SimpleParseItem(items[i]));
    return parsed;
}

// Ends with the null, so even an empty list hands the array form an array.
std::vector<const char*> collectItems(const char* first, va_list rest) {
    std::vector<const char*> items;
    // The cap is tested before an argument is stored, so items after the 127th are dropped without
    // an error. Once va_arg has run here, the caller may only pass its own va_list to va_end.
    for (const char* item = first; item != nullptr && items.size() < SimpleMaxVarItems;
         item = va_arg(rest, const char*))
        items.push_back(item);
    items.push_back(nullptr);
    return items;
}

// The closing null is not an item: two items make a vector of three and a count of 2.
int itemCount(const std::vector<const char*>& items) {
    return static_cast<int>(items.size()) - 1;
}

void sizeRadioBox(SimpleWidget* w) {
    const SimpleMeasuring& m = measure();
    const int rowHeight = m.metrics->toggleHeight, gapY = m.metrics->gap2Y;
    const int count = static_cast<int>(w->items.size());
    int itemWidth = 0;
    for (const SimpleItem& item : w->items)
        itemWidth = std::max(itemWidth, m.ToggleWidth(item.label));
    // Without a row length the items form one column. The gap after the last row is taken off
    // again: 4 items take 4 row heights and 3 gaps.
    if (w->perRow <= 0) {
        w->areaWidth = itemWidth;
        w->areaHeight = count * (rowHeight + gapY) - gapY;
    } else {
        // Rounds up so that a partly filled last row counts: 7 items at 3 per row give (7 + 2) / 3
        // = 3 rows.
        const int rows = (count + w->perRow - 1) / w->perRow;
        w->areaWidth = (itemWidth + m.metrics->gap2X) * w->perRow - m.metrics->gap2X;
        w->areaHeight = (rowHeight + gapY) * rows - gapY;
    }
    const bool labelled = !w->labelText.empty();
    // The indent and the room on top apply only with a label; an unlabelled box starts at the
    // record's corner.
    w->areaX = labelled ? w->gap : 0;
    w->areaY = labelled ? m.metrics->labelHeight : 0;
    const int labelWidth = labelled ? m.LabelWidth(w->labelText) : 0;
    w->x1 = std::max(labelWidth, w->areaX + w->areaWidth);
    w->y1 = w->areaY + w->areaHeight;
}

void sizeList(SimpleWidget* w) {
    const SimpleMeasuring& m = measure();
    const bool labelled = !w->labelText.empty();
    const int labelWidth = labelled ? m.LabelWidth(w->labelText) : 0;
    w->x1 = std::max(labelWidth, m.TextFieldWidth(w->columns) + w->gap);
    const int top = labelled ? m.metrics->labelHeight + m.metrics->gap2Y : 0;
    // The height follows the rows asked for, not the number of items: 3 rows take 3 toggle
    // heights, 2 gaps and 6 more.
    w->y1 = top + w->rows * m.metrics->toggleHeight + (w->rows - 1) * m.metrics->gap2Y + 6;
}

// Single and multiple lists differ only in their kind. A null items array makes an empty list
// here, whereas radio boxes and option menus return null for it.
SimpleWidget* makeList(int kind, const char* name, const char* label, int columns, int rows,
                       const char* const* items, int count) {
    auto w = newWidget(kind, name, labelAbove(label));
    w->columns = columns;
    w->rows = rows;
    w->items = parseItems(items, count);
    SimpleSetListOperations(w.get());
    sizeList(w.get());
    return SimpleAddWidget(std::move(w));
}

} // namespace

SimpleWidget* SimpleLabel(const char* name, const char* text) {
    if (text == nullptr)
        return nullptr;
    auto w = SimpleNewRecord(SimpleKindLabel, name);
    w->text = text;
    w->x1 = measure().LabelWidth(w->text);
    w->y1 = measure().metrics->labelHeight;
    return SimpleAddWidget(std::move(w));
}

SimpleWidget* SimpleButton(const char* name, const char* label, const char* text) {
    if (text == nullptr)
        return nullptr;
    auto w = newWidget(SimpleKindButton, name, SimpleParseLabel(label));
    w->text = text;
    sizeWithLabel(w.get(), measure().ButtonWidth(w->text), measure().metrics->buttonHeight);
    return SimpleAddWidget(std::move(w));
}

SimpleWidget* SimpleTextInput(const char* name, const char* label, int columns) {
    auto w = newWidget(SimpleKindTextInput, name, SimpleParseLabel(label));
    w->columns = columns;
    w->SetText = SimpleTextSetText;
    w->GetText = SimpleTextGetText;
    // Kept apart from x1, which also covers the label and the gap.
    w->fieldWidth = measure().TextFieldWidth(columns);
    sizeWithLabel(w.get(), w->fieldWidth, measure().metrics->textHeight);
    return SimpleAddWidget(std::move(w));
}

SimpleWidget* SimpleRadioBox(const char* name, const char* label, int perRow,
                             const char* const* items, int count) {
    if (items == nullptr)
        return nullptr;
    auto w = newWidget(SimpleKindRadioBox, name, labelAbove(label));
    w->perRow = perRow;
    w->items = parseItems(items, count);
    w->SetSelection = SimpleChoiceSetSelection;
    w->GetSelection = SimpleChoiceGetSelection;
    sizeRadioBox(w.get());
    return SimpleAddWidget(std::move(w));
}

SimpleWidget* SimpleRadioBoxV(const char* name, const char* label, int perRow, const char* item,
                              ...) {
    va_list rest;
    va_start(rest, item);
    // The vector holds at least the closing null, so data() is not null, and a call without items
    // makes an empty box instead of returning null.
    const std::vector<const char*> items = collectItems(item, rest);
    va_end(rest);
    return SimpleRadioBox(name, label, perRow, items.data(), itemCount(items));
}

SimpleWidget* SimpleOptionMenu(const char* name, const char* label, const char* const* items,
                               int count) {
    if (items == nullptr)
        return nullptr;
    auto w = newWidget(SimpleKindOptionMenu, name, SimpleParseLabel(label));
    w->items = parseItems(items, count);
    w->SetSelection = SimpleChoiceSetSelection;
    w->GetSelection = SimpleChoiceGetSelection;
    int widest = 0;
    for (const SimpleItem& i : w->items)
        widest = std::max(widest, measure().ButtonWidth(i.label));
    // With a widest label of 80 the menu is 100 wide; without items it is still 20.
    w->menuWidth = widest + 20;
    sizeWithLabel(w.get(), w->menuWidth, measure().metrics->choiceHeight);
    return SimpleAddWidget(std::move(w));
}

SimpleWidget* SimpleOptionMenuV(const char* name, const char* label, const char* item, ...) {
    va_list rest;
    va_start(rest, item);
    const std::vector<const char*> items = collectItems(item, rest);
    va_end(rest);
    return SimpleOptionMenu(name, label, items.data(), itemCount(items));
}

SimpleWidget* SimpleToggle(const char* name, const char* label, const char* text) {
    if (text == nullptr)
        return nullptr;
    auto w = newWidget(SimpleKindToggle, name, SimpleParseLabel(label));
    SimpleToggleText t = SimpleParseToggleText(text);
    // Only the shown part is measured below; the off and on values do not affect the size.
    w->text = std::move(t.shown);
    w->offValue = std::move(t.offValue);
    w->onValue = std::move(t.onValue);
    w->SetState = SimpleToggleSetState;
    w->GetState = SimpleToggleGetState;
    sizeWithLabel(w.get(), measure().ToggleWidth(w->text), measure().metrics->toggleHeight);
    return SimpleAddWidget(std::move(w));
}

SimpleWidget* SimpleScrolledList(const char* name, const char* label, int columns, int rows,
                                 const char* const* items, int count) {
    return makeList(SimpleKindList, name, label, columns, rows, items, count);
}

SimpleWidget* SimpleScrolledListV(const char* name, const char* label, int columns, int rows,
                                  const char* item, ...) {
    va_list rest;
    va_start(rest, item);
    const std::vector<const char*> items = collectItems(item, rest);
    va_end(rest);
    return SimpleScrolledList(name, label, columns, rows, items.data(), itemCount(items));
}

SimpleWidget* SimpleScrolledMultiList(const char* name, const char* label, int columns, int rows,
                                      const char* const* items, int count) {
    return makeList(SimpleKindMultiList, name, label, columns, rows, items, count);
}

SimpleWidget* SimpleScrolledMultiListV(const char* name, const char* label, int columns, int rows,
                                       const char* item, ...) {
    va_list rest;
    va_start(rest, item);
    const std::vector<const char*> items = collectItems(item, rest);
    va_end(rest);
    return SimpleScrolledMultiList(name, label, columns, rows, items.data(), itemCount(items));
}
