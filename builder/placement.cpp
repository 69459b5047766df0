/*
 * Places records into the container on top of the parent stack. In a flow container a cursor moves
 * down past each widget, while the extents remember how far the widgets reach, which tells
 * SimpleNewColumn and SimpleNewRow where to continue. In a table the pending cell takes the
 * record. SimpleAddWidget ties this together: margins, flow placement, push, then the cell, which
 * needs the pointer that the push returns.
 */
#include "builder/placement.h"

#include "builder/build_state.h"

#include <algorithm>

// Shifts the record's rectangle by the cursor and the margins, so it must be called once per
// record. With cursorY 20, marginTop 5, height 30, marginBottom 5 and a stack gap of 10, a record
// starting at 0 ends up at 25 to 55 and cursorY at 70.
void SimplePlaceInFlow(SimpleWidget* c, SimpleWidget* w) {
    SimpleContainerData& f = c->container;
    const int dx = f.cursorX + w->marginLeft;
    const int dy = f.cursorY + w->marginTop;
    w->x0 += dx;
    w->x1 += dx;
    w->y0 += dy;
    w->y1 += dy;
    c->x1 = std::max(c->x1, f.marginX + w->x1 + w->marginRight);
    c->y1 = std::max(c->y1, f.marginY + w->y1 + w->marginBottom);
    f.rightExtent = std::max(f.rightExtent, w->x1 + w->marginRight);
    f.bottomExtent = std::max(f.bottomExtent, w->y1 + w->marginBottom);
    f.cursorY = w->y1 + w->marginBottom + SimpleState().stackGap;
}

namespace {

SimpleCell& appendCell(SimpleContainerData& t) {
    // With 3 columns, the cells with index 0, 3 and 6 each open a row.
    if (t.cells.size() % t.columns == 0)
        ++t.rowsAllocated;
    t.cells.emplace_back();
    return t.cells.back();
}

} // namespace

SimpleCell& SimplePendingCell(SimpleWidget* table) {
    SimpleContainerData& t = table->container;
    if (!t.cells.empty() && t.cells.back().widget == nullptr)
        return t.cells.back();
    return appendCell(t);
}

void SimpleAssignCell(SimpleWidget* table, SimpleWidget* record) {
    SimplePendingCell(table).widget = record;
}

SimpleWidget* SimpleAddWidget(std::unique_ptr<SimpleWidget> record) {
    SimpleTakeMargins(record.get());
    SimpleWidget* container = SimpleTopContainer();
    if (container != nullptr && SimpleIsFlowKind(container->kind))
        SimplePlaceInFlow(container, record.get());
    SimpleWidget* w = SimplePushRecord(std::move(record));
    if (container != nullptr && container->kind == SimpleKindTable)
        SimpleAssignCell(container, w);
    return w;
}

void SimpleNewColumn() {
    SimpleWidget* c = SimpleTopContainer();
    if (c == nullptr || !SimpleIsFlowKind(c->kind))
        return;
    SimpleContainerData& f = c->container;
    f.cursorX = f.rightExtent + f.columnSpacing;
    // A rowTop of 0 stands for the first row, which starts at the margin instead of a row gap
    // further down.
    f.cursorY = f.rowTop + (f.rowTop != 0 ? f.rowSpacing : f.marginY);
}

void SimpleNewRow() {
    SimpleWidget* c = SimpleTopContainer();
    if (c == nullptr || !SimpleIsFlowKind(c->kind))
        return;
    SimpleContainerData& f = c->container;
    f.rowTop = f.bottomExtent;
    f.cursorX = f.marginX;
    f.cursorY = f.bottomExtent + f.rowSpacing;
    // Reset so that the next column starts beside this row's widgets, not beside a wider row
    // above.
    f.rightExtent = 0;
}
