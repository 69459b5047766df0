/*
 * Collects cells and column settings while a table is the innermost open container, and turns them
 * into positions when it is closed. The cells are one flat list in row order, so index / columns
 * is the row and index % columns the column. Closing pads the last row, measures the widgets,
 * applies the requested widths, places the cells, aligns the widgets in them and sizes the table;
 * each step reads what earlier ones wrote, so their order is fixed.
 */
#include "builder/table.h"

#include "builder/build_state.h"
#include "builder/containers.h"
#include "builder/placement.h"

#include <algorithm>
#include <cstdio>

namespace {

SimpleWidget* openTable() {
    SimpleWidget* top = SimpleTopContainer();
    return top != nullptr && top->kind == SimpleKindTable ? top : nullptr;
}

// The column of the pending cell, made pending first when needed.
int pendingColumn(SimpleWidget* table) {
    SimplePendingCell(table);
    const SimpleContainerData& t = table->container;
    // The pending cell is the last one in the list: with 3 columns and 5 cells it has index 4 and
    // lies in column 4 % 3 = 1.
    return static_cast<int>(t.cells.size() - 1) % t.columns;
}

void requestWidth(int n, int request) {
    SimpleWidget* table = openTable();
    if (table == nullptr || n <= 0)
        return;
    table->container.requestedWidth[pendingColumn(table)] = request;
}

// Step 3: pads the last row and forgets the empty-cell records, which stay owned by the stack.
void padCells(SimpleContainerData& t) {
    // Rounds up to whole rows: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows, and the list grows
    // to 9 cells.
    const int rows = static_cast<int>((t.cells.size() + t.columns - 1) / t.columns);
    t.rowHeight.assign(rows, 0);
    t.cells.resize(static_cast<size_t>(rows) * t.columns);
    t.rowsAllocated = std::max(t.rowsAllocated, rows);
    for (SimpleCell& cell : t.cells)
        if (cell.widget != nullptr && cell.widget->kind == SimpleKindEmptyCell)
            cell.widget = nullptr;
}

// Step 5: column widths and row heights; whether any widget was counted as content.
bool measureCells(SimpleContainerData& t) {
    bool content = false;
    for (size_t j = 0; j < t.cells.size(); ++j) {
        const SimpleWidget* w = t.cells[j].widget;
        if (w == nullptr)
            continue;
        int& rowHeight = t.rowHeight[j / t.columns];
        // A separator sets its row's height alone. It neither widens a column nor counts as
        // content, so a table holding only separators is still reported as empty.
        if (w->kind == SimpleKindSeparator) {
            rowHeight = w->height();
            continue;
        }
        int& columnWidth = t.columnWidth[j % t.columns];
        columnWidth = std::max(columnWidth, w->width() + w->marginLeft + w->marginRight);
        rowHeight = std::max(rowHeight, w->height() + w->marginTop + w->marginBottom);
        content = true;
    }
    return content;
}

void reportEmptyColumns(const SimpleWidget* table, bool content) {
    const char* name = table->name.c_str();
    if (!content) {
        std::printf("EndSimpleTable(\"%s\") - table is EMPTY!!\n", name);
        return;
    }
    const SimpleContainerData& t = table->container;
    for (int c = 0; c < t.columns; ++c)
        if (t.columnWidth[c] == 0)
            std::printf("EndSimpleTable(\"%s\") - warning - column %d empty\n", name, c + 1);
}

// Step 7: a positive request is a minimum, a negative one extra width.
void applyRequestedWidths(SimpleContainerData& t) {
    for (int c = 0; c < t.columns; ++c) {
        // A measured width of 90 becomes 120 for a request of 120 and 105 for one of -15, and
        // stays 90 for 60 or 0.
        const int r = t.requestedWidth[c];
        if (t.columnWidth[c] < r)
            t.columnWidth[c] = r;
        else if (r < 0)
            t.columnWidth[c] -= r;
    }
}

// Step 8.
void placeCells(SimpleContainerData& t) {
    int y = t.marginY;
    for (size_t row = 0; row < t.rowHeight.size(); ++row) {
        int x = t.marginX;
        for (int c = 0; c < t.columns; ++c) {
            SimpleCell& cell = t.cells[row * t.columns + c];
            // With marginX 4, spacing 10 and widths 50 and 30, the cells run from 4 to 54 and from
            // 64 to 94, counted from the table's own corner.
            cell.x0 = x;
            cell.x1 = x + t.columnWidth[c];
            cell.y0 = y;
            cell.y1 = y + t.rowHeight[row];
            x += t.columnWidth[c] + t.columnSpacing;
        }
        y += t.rowHeight[row] + t.rowSpacing;
    }
}

// The most specific setting wins: the cell's, then the column's, then the table's default.
int chosenAlign(int cell, int column, int table) {
    return cell != SimpleAlignUnset ? cell : column != SimpleAlignUnset ? column : table;
}

void moveTo(SimpleWidget* w, int x0, int y0) {
    const int width = w->width(), height = w->height();
    w->x0 = x0;
    w->x1 = x0 + width;
    w->y0 = y0;
    w->y1 = y0 + height;
}

// Step 9: the widget keeps its size; C++ division rounds toward zero as the layout wants.
void alignInCell(const SimpleContainerData& t, const SimpleCell& cell, int column) {
    SimpleWidget* w = cell.widget;
    const int h = chosenAlign(cell.alignH, t.columnAlignH[column], t.alignH);
    const int v = chosenAlign(cell.alignV, t.columnAlignV[column], t.alignV);
    int x0 = w->x0, y0 = w->y0;
    if (h == SimpleAlignLeft)
        x0 = cell.x0 + w->marginLeft;
    else if (h == SimpleAlignRight)
        x0 = cell.x1 - w->marginRight - w->width();
    else if (h == SimpleAlignCenter)
        x0 = cell.x0 + (cell.x1 - cell.x0 - (w->width() + w->marginLeft + w->marginRight)) / 2;
    // The + 1 in the last case rounds an odd remainder up, where the horizontal one rounds down: 5
    // spare units add 3 here and 2 there.
    if (v == SimpleAlignTop)
        y0 = cell.y0 + w->marginTop;
    else if (v == SimpleAlignBottom)
        y0 = cell.y1 - w->marginBottom - w->height();
    else if (v == SimpleAlignCenter)
        y0 = cell.y0 + (cell.y1 - cell.y0 - (w->height() + w->marginTop + w->marginBottom) + 1) / 2;
    moveTo(w, x0, y0);
}

void alignWidgets(const SimpleContainerData& t) {
    for (size_t j = 0; j < t.cells.size(); ++j) {
        const SimpleCell& cell = t.cells[j];
        // A separator's record is shared by all cells of its row, so aligning it cell by cell
        // would move it along to the last one.
        if (cell.widget != nullptr && cell.widget->kind != SimpleKindSeparator)
            alignInCell(t, cell, static_cast<int>(j % t.columns));
    }
}

// Step 10.
void sizeTable(SimpleWidget* table) {
    const SimpleContainerData& t = table->container;
    const int rows = static_cast<int>(t.rowHeight.size());
    // Spacing lies between columns and margins on both sides: widths 50 and 30, spacing 10 and
    // marginX 4 give 10 + 8 + 80 = 98, the last cell's end at 94 plus the margin.
    int width = (t.columns - 1) * t.columnSpacing + 2 * t.marginX;
    for (int w : t.columnWidth)
        width += w;
    int height = (rows - 1) * t.rowSpacing + 2 * t.marginY;
    for (int h : t.rowHeight)
        height += h;
    table->x0 = table->y0 = 0;
    table->x1 = width;
    table->y1 = height;
}

} // namespace

SimpleWidget* BeginSimpleTable(const char* name, int columns) {
    SimpleWidget* table = SimpleBeginContainer(SimpleKindTable, name);
    SimpleContainerData& t = table->container;
    t.columns = std::max(columns, 1); // guards the cell arithmetic against a zero divisor
    t.alignH = SimpleAlignLeft;
    t.alignV = SimpleAlignCenter;
    // The four lists are sized once, to the clamped column count; pendingColumn takes its
    // remainder by the same count, so its result is a valid index into each.
    t.columnWidth.assign(t.columns, 0);
    t.requestedWidth.assign(t.columns, 0);
    t.columnAlignH.assign(t.columns, SimpleAlignUnset);
    t.columnAlignV.assign(t.columns, SimpleAlignUnset);
    return table;
}

void EndSimpleTable() {
    SimpleWidget* table = openTable();
    if (table == nullptr) {
        std::fputs("EndSimpleTable() - mismatch - not in table\n", stdout);
        return;
    }
    SimpleContainerData& t = table->container;
    // Without cells there are no rows, and sizeTable would count -1 row gaps. The table is closed
    // unmeasured, with no end marker, and is not entered in the enclosing container.
    if (t.cells.empty()) {
        std::printf("EndSimpleTable(\"%s\") - table is EMPTY!!\n", table->name.c_str());
        SimplePopParent();
        return;
    }
    padCells(t);
    SimplePopParent();
    // The warnings have to come before the requested widths, which could widen an empty column and
    // so hide the zero width that marks it.
    reportEmptyColumns(table, measureCells(t));
    applyRequestedWidths(t);
    placeCells(t);
    alignWidgets(t);
    sizeTable(table);
    SimplePushRecord(SimpleNewRecord(SimpleKindEndTable, nullptr));
    SimpleFrameAllowance(table);
    SimpleEnterContainer(table);
}

void SimpleCellAlign(const char* h, const char* v) {
    SimpleWidget* table = openTable();
    if (table == nullptr)
        return;
    SimpleCell& cell = SimplePendingCell(table);
    cell.alignH = SimpleHorizontalAlign(h, cell.alignH);
    cell.alignV = SimpleVerticalAlign(v, cell.alignV);
}

void SimpleColumnAlign(const char* h, const char* v) {
    SimpleWidget* table = openTable();
    if (table == nullptr)
        return;
    // The setting reaches the whole column, earlier rows included, because alignment is read only
    // when the table is closed.
    const int c = pendingColumn(table);
    SimpleContainerData& t = table->container;
    t.columnAlignH[c] = SimpleHorizontalAlign(h, t.columnAlignH[c]);
    t.columnAlignV[c] = SimpleVerticalAlign(v, t.columnAlignV[c]);
}

void SimpleColumnWidth(int n) {
    requestWidth(n, n);
}

void SimpleColumnExtraWidth(int n) {
    // Stored negative so that one slot per column holds either kind of request; a later call of
    // either kind for the same column replaces the earlier one.
    requestWidth(n, -n);
}

void SimpleEmptyCell() {
    SimpleWidget* table = openTable();
    if (table == nullptr)
        return;
    SimpleWidget* empty = SimplePushRecord(SimpleNewRecord(SimpleKindEmptyCell, nullptr));
    SimpleAssignCell(table, empty);
}

void SimpleSeparator(int height) {
    SimpleWidget* table = openTable();
    if (table == nullptr)
        return;
    SimpleContainerData& t = table->container;
    // A separator takes a whole row, so it is ignored once the current row has a cell, a pending
    // one included: with 3 columns and 4 cells, 4 % 3 = 1 and nothing is added.
    if (t.cells.size() % t.columns != 0)
        return;
    auto record = SimpleNewRecord(SimpleKindSeparator, nullptr);
    record->y1 = height;
    SimpleWidget* separator = SimplePushRecord(std::move(record));
    ++t.rowsAllocated;
    // Each column gets the same record, which leaves the row full and the next cell at the start
    // of a new one.
    for (int c = 0; c < t.columns; ++c)
        t.cells.push_back(SimpleCell{.widget = separator});
}
