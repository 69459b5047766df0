/*
 * Relates labels to inputs and buttons for accessibility by walking the records of the global
 * build state. A first pass clears the relations of the label handles, then a second names each
 * realized input and describes each realized button. Both lookups search the tables for the
 * record's cell and work out the neighbouring cell from its row-major index. Relations are made
 * between native handles, so records that have none yet take no part.
 */
#include "builder/accessible_names.h"

#include "builder/build_state.h"
#include "qzapi_wx/src/accessible.h"

#include <optional>

namespace {

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\n") == std::string::npos;
}

bool isInput(int kind) {
    return kind == SimpleKindTextInput || kind == SimpleKindOptionMenu || kind == SimpleKindList ||
           kind == SimpleKindMultiList || kind == SimpleKindRadioBox;
}

bool isButton(int kind) {
    return kind == SimpleKindButton || kind == SimpleKindToggle;
}

// The toolkit label that the record itself shows as a name: a label record, or a widget's own
// label that is not blank.
qzHandle shownLabel(const SimpleWidget* r) {
    // Null is accepted so that nameInput() can pass on a missing neighbour unchecked.
    if (r == nullptr)
        return nullptr;
    if (r->kind == SimpleKindLabel)
        return blank(r->text) ? nullptr : r->native;
    // The handle itself may still be null when the text is not blank, so callers test the result
    // and not the text.
    return blank(r->labelText) ? nullptr : r->labelNative;
}

// A record's cell in its table.
struct Cell {
    const SimpleWidget* table = nullptr;
    size_t index = 0;
};

std::optional<Cell> cellOf(const SimpleWidget* r) {
    // A linear search over the tables; the first cell holding r wins.
    for (const auto& t : SimpleState().widgets) {
        if (t->kind != SimpleKindTable)
            continue;
        const auto& cells = t->container.cells;
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].widget == r)
                return Cell{t.get(), i};
    }
    return std::nullopt;
}

enum class Side { left, right, above };

// The record in the next cell on that side, or none.
const SimpleWidget* neighbour(const Cell& c, Side side) {
    // Signed arithmetic lets a step off the start go negative instead of wrapping. With 3 columns,
    // index 4 has 3 on its left, 5 on its right and 1 above; index 1 gives -2 above, which the
    // range test rejects.
    const auto columns = static_cast<long>(c.table->container.columns);
    const auto index = static_cast<long>(c.index);
    const long at = side == Side::left    ? index - 1
                    : side == Side::right ? index + 1
                                          : index - columns;
    const auto& cells = c.table->container.cells;
    if (at < 0 || at >= static_cast<long>(cells.size()))
        return nullptr;
    // Keeps left and right within the row: with 3 columns, index 3 would step left to 2, but 2 / 3
    // is 0 and 3 / 3 is 1.
    if (side != Side::above && at / columns != index / columns)
        return nullptr;
    return cells[static_cast<size_t>(at)].widget;
}

// The label item of the menu that shows r for one of its items, or none.
const SimpleItem* pairingItem(const SimpleWidget* r) {
    for (const auto& m : SimpleState().widgets)
        if (m->kind == SimpleKindOptionMenu && m->paired == r && m->pairedItem >= 0 &&
            m->pairedItem < static_cast<int>(m->items.size()))
            return &m->items[static_cast<size_t>(m->pairedItem)];
    return nullptr;
}

void nameInput(const SimpleWidget* r) {
    if (qzHandle own = shownLabel(r)) {
        qzSetAccessibleLabel(r->native, own);
        return;
    }
    const std::optional<Cell> cell = cellOf(r);
    const SimpleWidget* left = cell ? neighbour(*cell, Side::left) : nullptr;
    // Only a label record counts here, while the cell above may also lend another widget's own
    // label.
    if (left != nullptr && left->kind == SimpleKindLabel && shownLabel(left)) {
        qzSetAccessibleLabel(r->native, left->native);
        return;
    }
    if (const SimpleItem* item = pairingItem(r)) {
        // An item has no label handle to relate to, so its text is given as a plain name.
        qzSetAccessibleName(r->native, item->label.c_str());
        return;
    }
    const SimpleWidget* above = cell ? neighbour(*cell, Side::above) : nullptr;
    if (qzHandle label = shownLabel(above))
        qzSetAccessibleLabel(r->native, label);
}

void describeButton(const SimpleWidget* r) {
    const std::optional<Cell> cell = cellOf(r);
    const SimpleWidget* right = cell ? neighbour(*cell, Side::right) : nullptr;
    // A label on the right wins over the button's own label.
    if (right != nullptr && right->kind == SimpleKindLabel && shownLabel(right))
        qzSetAccessibleDescription(r->native, right->native);
    else if (qzHandle own = shownLabel(r))
        qzSetAccessibleDescription(r->native, own);
}

} // namespace

void SimpleNameWidgets() {
    // Kept apart from the naming pass, so that no label is cleared after a relation has been made
    // with it.
    for (const auto& r : SimpleState().widgets) {
        if (r->kind == SimpleKindLabel && r->native != nullptr)
            qzClearAccessibleLabel(r->native);
        else if (r->labelNative != nullptr)
            qzClearAccessibleLabel(r->labelNative);
    }
    for (const auto& r : SimpleState().widgets) {
        if (r->native == nullptr)
            continue;
        if (isInput(r->kind))
            nameInput(r.get());
        else if (isButton(r->kind))
            describeButton(r.get());
    }
}
