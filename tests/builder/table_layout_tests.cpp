/*
 * Checks the geometry a table works out when it is closed. BeginSimpleTable opens a container, its
 * settings come before the first widget, widgets fill the cells row by row, and EndSimpleTable
 * derives column widths, row heights, child rectangles and the table's own size. Closing also
 * makes the surrounding container the top one again. Expected numbers rest on fixed text metrics,
 * with a label 17 high, and on a default spacing of 10, so a change to either shifts the results
 * here.
 */
#include "fixed_metrics.h"

namespace {

using TableLayout = FormTest;

TEST_F(TableLayout, OneColumnIsAsWideAsItsWidestWidgetAndCentersRowsVertically) {
    SimpleWidget* table = BeginSimpleTable("one", 1);
    SimpleWidget* button = SimpleButton("b", nullptr, "12345678"); // 100 x 30
    SimpleWidget* label = SimpleLabel("l", Wide(150).c_str());     // 150 x 17
    SimpleWidget* text = SimpleTextInput("t", nullptr, 8);         // 80 x 26
    EXPECT_EQ(Printed(EndSimpleTable), "");

    EXPECT_EQ(table->width(), 150);
    // Rows of 30, 17 and 26 with two gaps of 10 make 93, and the text input starts at 30 + 10 + 17
    // + 10 = 67. The button stays 100 wide in the 150 wide column instead of being stretched.
    EXPECT_EQ(table->height(), 30 + 17 + 26 + 2 * 10);
    EXPECT_EQ(RectOf(button), (Rect{0, 0, 100, 30}));
    EXPECT_EQ(RectOf(label), (Rect{0, 40, 150, 57}));
    EXPECT_EQ(RectOf(text), (Rect{0, 67, 80, 93}));
}

TEST_F(TableLayout, TwoColumnsOfThreeWidgetsMakeTwoRowsWithoutWarning) {
    SimpleWidget* table = BeginSimpleTable("two", 2);
    SimpleWidget* a = SimpleLabel("a", Wide(100).c_str());
    SimpleWidget* b = SimpleButton("b", nullptr, "xxx"); // 50 x 30
    SimpleWidget* c = SimpleLabel("c", Wide(70).c_str());
    EXPECT_EQ(Printed(EndSimpleTable), "");

    const SimpleContainerData& t = table->container;
    // Three widgets leave the second row half full. The cell list is filled up to whole rows, so
    // code that walks the cells must expect a null widget.
    EXPECT_EQ(t.cells.size(), 4u);
    EXPECT_EQ(t.cells[3].widget, nullptr);
    EXPECT_EQ(t.rowHeight, (std::vector<int>{30, 17}));
    // The 13 spare pixels do not halve evenly; adding 1 first puts 7 above the label and 6 below.
    EXPECT_EQ(RectOf(a), (Rect{0, 7, 100, 24})); // (30 - 17 + 1) / 2
    EXPECT_EQ(RectOf(b), (Rect{110, 0, 160, 30}));
    EXPECT_EQ(RectOf(c), (Rect{0, 40, 70, 57}));
    EXPECT_EQ(table->width(), 100 + 10 + 50);
    EXPECT_EQ(table->height(), 30 + 10 + 17);
}

TEST_F(TableLayout, ColumnWithoutWidgetIsReportedWithItsNumber) {
    BeginSimpleTable("three", 3);
    SimpleLabel("a", "abc");
    SimpleLabel("b", "abc");
    SimpleEmptyCell();
    SimpleLabel("d", "abc");
    // The fourth widget wraps to column 1 of the second row, so column 3 has no widget in either
    // row. The message counts columns from 1, while cells are indexed from 0.
    EXPECT_EQ(Printed(EndSimpleTable), "EndSimpleTable(\"three\") - warning - column 3 empty\n");
}

TEST_F(TableLayout, EmptyCellRecordsLeaveTheirCellsEmpty) {
    SimpleWidget* table = BeginSimpleTable("t", 2);
    SimpleEmptyCell();
    SimpleWidget* b = SimpleLabel("b", "abc");
    EndSimpleTable();
    EXPECT_EQ(table->container.cells[0].widget, nullptr);
    EXPECT_EQ(table->container.cells[1].widget, b);
    EXPECT_EQ(b->x0, 10); // column 1 is 0 wide, then the spacing
}

TEST_F(TableLayout, TablesWithoutCellsOrContentAreEmpty) {
    SimpleWidget* table = BeginSimpleTable("none", 2);
    EXPECT_EQ(Printed(EndSimpleTable), "EndSimpleTable(\"none\") - table is EMPTY!!\n");
    EXPECT_EQ(SimpleTopContainer(), Form());
    EXPECT_EQ(SimpleNewestRecord(), table); // no end marker

    BeginSimpleTable("pending", 2);
    // A cell setting without a widget leaves a pending cell. The message is the same as for a
    // table with no cells, but here an end marker is recorded, so code that pairs begin and end
    // records must allow for both outcomes.
    SimpleCellAlign("c", "c");
    EXPECT_EQ(Printed(EndSimpleTable), "EndSimpleTable(\"pending\") - table is EMPTY!!\n");
    EXPECT_EQ(SimpleNewestRecord()->kind, SimpleKindEndTable);
    EXPECT_EQ(SimpleTopContainer(), Form());
}

TEST_F(TableLayout, EndOutsideATableIsAMismatch) {
    EXPECT_EQ(Printed(EndSimpleTable), "EndSimpleTable() - mismatch - not in table\n");
    EXPECT_EQ(SimpleTopContainer(), Form());
}

TEST_F(TableLayout, SeparatorOnlyAtTheStartOfARow) {
    SimpleWidget* table = BeginSimpleTable("sep", 2);
    SimpleLabel("a", "abc");
    SimpleSeparator(5); // mid-row: nothing
    SimpleLabel("b", "abc");
    SimpleSeparator(5);
    SimpleLabel("c", "abc");
    SimpleLabel("d", "abc");
    EndSimpleTable();

    const SimpleContainerData& t = table->container;
    // The accepted separator takes a whole row: six cells make three rows of two, and both middle
    // cells point to one record, which a walk over the cells meets twice. Its row runs from 17 +
    // 10 = 27 to 32.
    ASSERT_EQ(t.cells.size(), 6u);
    EXPECT_EQ(t.cells[2].widget, t.cells[3].widget);
    EXPECT_EQ(t.cells[2].widget->kind, SimpleKindSeparator);
    EXPECT_EQ(t.rowHeight, (std::vector<int>{LH, 5, LH}));
    EXPECT_EQ(t.cells[2].y0, LH + 10);
    EXPECT_EQ(t.cells[3].y1, LH + 10 + 5);
    EXPECT_EQ(table->height(), 2 * LH + 5 + 2 * 10);
}

TEST_F(TableLayout, LeftMarginMovesTheButtonAndWidensTheColumn) {
    SimpleWidget* table = BeginSimpleTable("m", 1);
    SimpleNextMarginsH(200, 0);
    SimpleWidget* b = SimpleButton("b", nullptr, "xxx"); // 50 wide
    EndSimpleTable();
    // The margin counts as part of the cell's content, so the column becomes 200 + 50 = 250 wide.
    EXPECT_EQ(b->x0, 200);
    EXPECT_EQ(b->marginLeft, 200);
    EXPECT_EQ(table->container.columnWidth[0], 250);
}

struct WidthCase {
    const char* what;
    void (*request)(int);
    int n;
    int expected;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.what;
}

class ColumnWidths : public FormTest, public ::testing::WithParamInterface<WidthCase> {};

// The request is made before the label exists, so it lands on the column of the cell that the
// label fills next.
TEST_P(ColumnWidths, RequestAppliesToThePendingCellsColumn) {
    const WidthCase& c = GetParam();
    SimpleWidget* table = BeginSimpleTable("w", 1);
    c.request(c.n);
    SimpleLabel("l", Wide(80).c_str());
    EndSimpleTable();
    EXPECT_EQ(table->container.columnWidth[0], c.expected);
    EXPECT_EQ(table->width(), c.expected);
}

// With an 80 wide label, a minimum of 120 widens the column, one of 50 has no effect, and an extra
// of 20 gives 80 + 20 = 100. Zero and negative requests leave the content width. The names become
// test suffixes and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnWidths,
    ::testing::Values(WidthCase{"minimum", SimpleColumnWidth, 120, 120},
                      WidthCase{"minimumBelowContent", SimpleColumnWidth, 50, 80},
                      WidthCase{"extra", SimpleColumnExtraWidth, 20, 100},
                      WidthCase{"zeroWidth", SimpleColumnWidth, 0, 80},
                      WidthCase{"negativeExtra", SimpleColumnExtraWidth, -5, 80}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TableLayout, LaterWidthRequestWins) {
    SimpleWidget* table = BeginSimpleTable("w", 1);
    SimpleColumnWidth(120);
    SimpleColumnExtraWidth(20);
    SimpleLabel("l", Wide(80).c_str());
    EndSimpleTable();
    // Both requests share one setting: the extra 20 replaces the minimum of 120, giving 80 + 20
    // rather than 120 or 140.
    EXPECT_EQ(table->container.columnWidth[0], 100);
}

// A 50 x 17 label with margins l3 r5 t2 b4 in a cell of 200 x 98.
struct AlignCase {
    const char* what;
    const char* columnH;
    const char* columnV;
    const char* cellH;
    const char* cellV;
    const char* tableH;
    const char* tableV;
    int x0, y0;
};
void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << c.what;
}

class Alignment : public FormTest, public ::testing::WithParamInterface<AlignCase> {};

// The two axes are resolved separately, and a null word hands over to the next level. In
// cellOverColumn the cell decides the horizontal place and the column the vertical one.
TEST_P(Alignment, CellThenColumnThenTableDefault) {
    const AlignCase& c = GetParam();
    SimpleWidget* table = BeginSimpleTable("a", 2);
    SimpleContainerAlign(c.tableH, c.tableV);
    SimpleColumnWidth(200);
    SimpleColumnAlign(c.columnH, c.columnV);
    SimpleCellAlign(c.cellH, c.cellV);
    // The argument order is left, right, bottom, top, so the label gets 4 below and 2 above.
    SimpleNextMargins(3, 5, 4, 2);
    SimpleWidget* label = SimpleLabel("l", Wide(50).c_str());
    // The list is there to make the row 98 high, which gives the 17 high label room to move
    // vertically.
    SimpleScrolledList("list", nullptr, 3, 4, nullptr, 0); // 4 rows: 98 high
    EndSimpleTable();

    ASSERT_EQ(table->container.rowHeight[0], 98);
    EXPECT_EQ(label->x0, c.x0);
    EXPECT_EQ(label->y0, c.y0);
    EXPECT_EQ(label->width(), 50);
    EXPECT_EQ(label->height(), 17);
}

// Right and bottom give 200 - 50 - 5 = 145 and 98 - 17 - 4 = 77. Centered values match half the
// room left by the label and both margins, rounded up and counted from the cell's edge: (200 - 50
// - 3 - 5 + 1) / 2 = 71 and (98 - 17 - 2 - 4 + 1) / 2 = 38.
INSTANTIATE_TEST_SUITE_P(
    Table, Alignment,
    ::testing::Values(
        AlignCase{"defaultLeftCenter", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3, 38},
        AlignCase{"tableRightBottom", nullptr, nullptr, nullptr, nullptr, "r", "b", 145, 77},
        AlignCase{"tableCenterTop", nullptr, nullptr, nullptr, nullptr, "center", "top", 71, 2},
        AlignCase{"columnOverTable", "right", "t", nullptr, nullptr, "l", "b", 145, 2},
        AlignCase{"cellOverColumn", "r", "b", "c", nullptr, nullptr, nullptr, 71, 77},
        AlignCase{"unknownWordKeepsDefault", "middle", "x", nullptr, nullptr, nullptr, nullptr, 3,
                  38}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TableLayout, InnerMarginsAndSpacingsShapeTheCells) {
    SimpleWidget* table = BeginSimpleTable("s", 2);
    SimpleContainerMargins(4, 6);
    SimpleColumnSpacing(3);
    SimpleRowSpacing(2);
    SimpleLabel("a", Wide(20).c_str());
    SimpleLabel("b", Wide(30).c_str());
    SimpleWidget* c = SimpleLabel("c", Wide(40).c_str());
    EndSimpleTable();
    // Inner margins apply on both sides, spacings between cells. The third label starts 6 + 17 + 2
    // = 25 down, and column 1 takes the wider of 20 and 40, so the table is 8 + 40 + 3 + 30 = 81
    // wide.
    EXPECT_EQ(RectOf(c), (Rect{4, 6 + LH + 2, 44, 6 + 2 * LH + 2}));
    EXPECT_EQ(table->width(), 2 * 4 + 40 + 3 + 30);
    EXPECT_EQ(table->height(), 2 * 6 + 2 * LH + 2);
}

TEST_F(TableLayout, SettingsAfterTheFirstWidgetDoNothing) {
    SimpleWidget* table = BeginSimpleTable("late", 1);
    SimpleLabel("a", "abc");
    SimpleContainerMargins(10, 10);
    SimpleColumnSpacing(50);
    SimpleRowSpacing(50);
    SimpleContainerAlign("r", "b");
    SimpleFramed();
    // The table is still open here, so these fields show what the calls stored, not a result of
    // layout.
    const SimpleContainerData& t = table->container;
    EXPECT_EQ(t.marginX, 0);
    EXPECT_EQ(t.rowSpacing, 10);
    EXPECT_EQ(t.columnSpacing, 10);
    EXPECT_EQ(t.alignH, SimpleAlignLeft);
    EXPECT_EQ(t.alignV, SimpleAlignCenter);
    EXPECT_EQ(t.frameStyle, 0);
}

struct FrameCase {
    const char* what;
    void (*style)();
    int grow;
};
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.what;
}

class FrameAllowance : public FormTest, public ::testing::WithParamInterface<FrameCase> {};

// grow is the total for both sides of an axis. A second style replaces the first, so framed then
// sunken grows by 4, not 11.
TEST_P(FrameAllowance, TablesAndBoxesGrowByTheirFrame) {
    const FrameCase& c = GetParam();
    SimpleWidget* table = BeginSimpleTable("t", 1);
    c.style();
    SimpleLabel("a", Wide(100).c_str());
    EndSimpleTable();
    EXPECT_EQ(table->width(), 100 + c.grow);
    EXPECT_EQ(table->height(), LH + c.grow);

    SimpleWidget* box = BeginSimpleBox("b");
    c.style();
    SimpleLabel("a", Wide(100).c_str());
    EndSimpleBox();
    EXPECT_EQ(box->width(), 100 + c.grow);
    EXPECT_EQ(box->height(), LH + c.grow);
}

INSTANTIATE_TEST_SUITE_P(Containers, FrameAllowance,
                         ::testing::Values(FrameCase{"framed", SimpleFramed, 7},
                                           FrameCase{"sunken", SimpleSunken, 4},
                                           FrameCase{"raised", SimpleRaised, 4},
                                           FrameCase{"framedThenSunken",
                                                     [] {
                                                         SimpleFramed();
                                                         SimpleSunken();
                                                     },
                                                     4}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(TableLayout, ClosedTableIsPlacedInItsFlowContainer) {
    SimpleLabel("first", Wide(100).c_str());
    SimpleNextMargins(5, 0, 0, 0);
    SimpleWidget* table = BeginSimpleTable("t", 1);
    SimpleWidget* inner = SimpleLabel("a", Wide(60).c_str());
    EndSimpleTable();
    // The table goes below the first label at 17 + 10 = 27. Its right edge at 65 stays within the
    // label's 100, so the label decides the form's width.
    EXPECT_EQ(RectOf(table), (Rect{5, LH + 10, 65, 2 * LH + 10}));
    EXPECT_EQ(RectOf(inner), (Rect{0, 0, 60, LH})); // relative to the table
    EXPECT_EQ(Form()->width(), 100);
    EXPECT_EQ(Form()->height(), 2 * LH + 10);
}

TEST_F(TableLayout, NestedTableTakesTheNextCellOfItsTable) {
    SimpleWidget* outer = BeginSimpleTable("outer", 2);
    SimpleWidget* a = SimpleLabel("a", Wide(30).c_str());
    SimpleWidget* inner = BeginSimpleTable("inner", 1);
    SimpleLabel("b", Wide(40).c_str());
    SimpleLabel("c", Wide(40).c_str());
    // The first call closes the inner table, whose finished size of 40 x 44 the second call needs
    // to lay out the outer one.
    EndSimpleTable();
    EndSimpleTable();
    ASSERT_EQ(outer->container.cells.size(), 2u);
    EXPECT_EQ(outer->container.cells[0].widget, a);
    EXPECT_EQ(outer->container.cells[1].widget, inner);
    EXPECT_EQ(RectOf(inner), (Rect{40, 0, 80, 2 * LH + 10}));
    // The nested table makes the row 44 high, so the label sits (44 - 17 + 1) / 2 = 14 down.
    EXPECT_EQ(a->y0, (2 * LH + 10 - LH + 1) / 2);
}

} // namespace
