/*
 * Pins down how the form builder places widgets, using fixed text metrics so that positions can be
 * written as plain numbers. A test makes calls in the order a form would: begin a container, set
 * margins or gaps, add widgets, end it, then compares rectangles given as left, top, right,
 * bottom. The builder keeps shared state between calls, namely the open containers, the widget
 * records and the pending margins. Other tests check what it prints and leaves behind when begin
 * and end calls do not match or a stack is full.
 */
#include "fixed_metrics.h"

namespace {

using Flow = FormTest;

TEST_F(Flow, ChildrenStackWithTheVerticalGap) {
    SimpleWidget* a = SimpleLabel("a", Wide(100).c_str());
    SimpleWidget* b = SimpleButton("b", nullptr, "xxx");
    EXPECT_EQ(RectOf(a), (Rect{0, 0, 100, LH}));
    EXPECT_EQ(RectOf(b), (Rect{0, LH + 10, 50, LH + 10 + BH}));
    EXPECT_EQ(Form()->width(), 100);
    EXPECT_EQ(Form()->height(), LH + 10 + BH);
}

TEST_F(Flow, StackGapsSetsOnlyTheVerticalGap) {
    SimpleStackGaps(50, 4);
    SimpleStackGaps(50, -1); // negative: unchanged
    SimpleLabel("a", "abc");
    SimpleWidget* b = SimpleLabel("b", "abc");
    EXPECT_EQ(RectOf(b), (Rect{0, LH + 4, 30, 2 * LH + 4}));
}

// The arguments are left, right, bottom, top. So a starts at 3, 5, and b lies below a's bottom
// margin of 11 plus the usual gap of 10.
TEST_F(Flow, MarginsOffsetTheWidgetAndAreTakenOnce) {
    SimpleNextMargins(3, 7, 11, 5);
    SimpleWidget* a = SimpleLabel("a", Wide(20).c_str());
    SimpleWidget* b = SimpleLabel("b", Wide(20).c_str());
    EXPECT_EQ(RectOf(a), (Rect{3, 5, 23, 5 + LH}));
    EXPECT_EQ(b->marginLeft + b->marginRight + b->marginTop + b->marginBottom, 0);
    EXPECT_EQ(b->y0, 5 + LH + 11 + 10);
    EXPECT_EQ(Form()->width(), 30); // 23 + right margin 7
}

TEST_F(Flow, NonPositivePendingMarginsBecomeZero) {
    SimpleNextMargins(-4, 0, 6, -1);
    // The arguments are bottom, top. This call replaces the pending bottom margin of 6 with -2,
    // which then counts as zero.
    SimpleNextMarginsV(-2, 9);
    SimpleWidget* a = SimpleLabel("a", "abc");
    EXPECT_EQ(a->marginLeft, 0);
    EXPECT_EQ(a->marginBottom, 0);
    EXPECT_EQ(a->marginTop, 9);
}

TEST_F(Flow, BoxIsItsContentPlusItsInnerMarginOnEachSide) {
    SimpleWidget* box = BeginSimpleBox("box");
    SimpleContainerMargins(5, 5);
    SimpleWidget* a = SimpleLabel("a", Wide(100).c_str());
    EndSimpleBox();
    EXPECT_EQ(RectOf(a), (Rect{5, 5, 105, 5 + LH}));
    EXPECT_EQ(RectOf(box), (Rect{0, 0, 110, LH + 10}));
}

TEST_F(Flow, NewColumnAndNewRowMoveTheCursor) {
    SimpleLabel("a", Wide(100).c_str());
    SimpleLabel("b", Wide(50).c_str()); // bottom at 44
    // The new column starts at the widest right edge so far plus the gap, 100 + 10 = 110, and goes
    // back to the top of the row.
    SimpleNewColumn();
    SimpleWidget* c = SimpleLabel("c", Wide(30).c_str());
    EXPECT_EQ(RectOf(c), (Rect{110, 0, 140, LH}));
    SimpleNewRow();
    SimpleWidget* d = SimpleLabel("d", Wide(30).c_str());
    // The lower edge of b, the tallest column; the next row starts one gap of 10 below it.
    const int rowTop = 2 * LH + 10;
    EXPECT_EQ(RectOf(d), (Rect{0, rowTop + 10, 30, rowTop + 10 + LH}));
    SimpleNewColumn(); // right extent restarted with the row
    SimpleWidget* e = SimpleLabel("e", Wide(30).c_str());
    EXPECT_EQ(RectOf(e), (Rect{40, rowTop + 10, 70, rowTop + 10 + LH}));
}

TEST_F(Flow, EmptyBoxBecomesOneByOne) {
    SimpleWidget* box = BeginSimpleBox("hollow");
    // The end record is still added after the warning, so begin and end stay paired in the
    // records.
    EXPECT_EQ(Printed(EndSimpleBox), "EndSimpleBox(\"hollow\") - Box is EMPTY!!!\n");
    EXPECT_EQ(RectOf(box), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(SimpleNewestRecord()->kind, SimpleKindEndBox);
}

TEST_F(Flow, BoxEndOutsideABoxChangesNothing) {
    SimpleWidget* table = BeginSimpleTable("t", 1);
    const size_t records = SimpleState().widgets.size();
    EXPECT_EQ(Printed(EndSimpleBox), "EndSimpleBox() - mismatch - not in Box\n");
    EXPECT_EQ(SimpleTopContainer(), table);
    EXPECT_EQ(SimpleState().widgets.size(), records);
}

using Notebooks = FormTest;

// A tab holding one label of `width` whose bottom margin makes the tab `height` high.
void Tab(const char* label, int width, int height) {
    BeginNotebookTab(nullptr, label);
    // The label is LH high and the bottom margin fills the rest, so height must be at least LH; a
    // smaller one would make the margin negative, and that becomes zero.
    SimpleNextMarginsV(height - LH, 0);
    SimpleLabel(nullptr, Wide(width).c_str());
    EndNotebookTab();
}

TEST_F(Notebooks, SizeCoversTheLargestTabPlusTheStrip) {
    SimpleWidget* nb = BeginNotebook("nb");
    Tab("One", 300, 200);
    Tab("Two", 250, 260);
    EXPECT_EQ(Printed(EndNotebook), "");
    EXPECT_EQ(nb->container.tabs.size(), 2u);
    // Width and height are taken from different tabs, 300 from One and 260 from Two; the notebook
    // adds 8 to the width and a button's height for the strip.
    EXPECT_EQ(nb->width(), 300 + 8);
    EXPECT_EQ(nb->height(), 260 + BH);
    EXPECT_EQ(SimpleNewestRecord()->kind, SimpleKindEndNotebook);
    EXPECT_EQ(SimpleTopContainer(), Form());
}

TEST_F(Notebooks, TabLabelsWiderThanThePagesWidenTheNotebook) {
    SimpleWidget* nb = BeginNotebook("nb");
    Tab(Wide(200).c_str(), 100, 50); // toggle width 215
    Tab(Wide(150).c_str(), 100, 50); // 165
    EndNotebook();
    // Each toggle is its label plus 15. Their sum, 380, exceeds the page width of 100, so the
    // strip decides the width.
    EXPECT_EQ(nb->width(), 215 + 165 + 8);
}

TEST_F(Notebooks, TabMarginsRightAfterBeginOffsetTheFirstChild) {
    BeginNotebook("nb");
    SimpleWidget* tab = BeginNotebookTab("tab", "Tab");
    SimpleContainerMargins(10, 10);
    SimpleWidget* a = SimpleLabel("a", Wide(100).c_str());
    EndNotebookTab();
    EXPECT_EQ(RectOf(a), (Rect{10, 10, 110, 10 + LH}));
    EXPECT_EQ(tab->width(), 110 + 10);
    EXPECT_EQ(tab->height(), 10 + LH + 10);

    SimpleWidget* late = BeginNotebookTab("late", "Late");
    SimpleLabel("b", Wide(100).c_str());
    // Comes after the tab's first child and is therefore ignored. The 10 in c's position below is
    // the ordinary gap, not this margin.
    SimpleContainerMargins(10, 10);
    SimpleWidget* c = SimpleLabel("c", Wide(100).c_str());
    EndNotebookTab();
    EndNotebook();
    EXPECT_EQ(late->container.marginX, 0);
    EXPECT_EQ(c->x0, 0);
    EXPECT_EQ(c->y0, LH + 10);
    EXPECT_EQ(late->width(), 100);
}

TEST_F(Notebooks, TabWithoutLabelIsNamedNull) {
    BeginNotebook("nb");
    SimpleWidget* tab = BeginNotebookTab("t", nullptr);
    EXPECT_EQ(tab->text, "(NULL)");
    EXPECT_EQ(tab->Show, nullptr);
}

TEST_F(Notebooks, NotebookTakesPendingMarginsButTabsDoNot) {
    SimpleNextMarginsH(6, 0);
    SimpleWidget* nb = BeginNotebook("nb");
    // The tab leaves this margin pending, and the label inside it takes it.
    SimpleNextMarginsH(9, 0);
    SimpleWidget* tab = BeginNotebookTab("t", "T");
    SimpleWidget* a = SimpleLabel("a", "abc");
    EndNotebookTab();
    EndNotebook();
    EXPECT_EQ(nb->marginLeft, 6);
    EXPECT_EQ(tab->marginLeft, 0);
    EXPECT_EQ(a->marginLeft, 9);
    EXPECT_EQ(nb->x0, 6);
}

TEST_F(Notebooks, Mismatches) {
    EXPECT_EQ(Printed(EndNotebook), "EndNotebook() - mismatch - not in notebook\n");
    EXPECT_EQ(Printed(EndNotebookTab), "EndNotebookTab() - mismatch - not in notebook tab\n");
    BeginNotebookTab("stray", "Stray");
    // A tab can be opened outside a notebook. Ending it reports the mismatch but still closes it,
    // which leaves the form on top.
    EXPECT_EQ(Printed(EndNotebookTab), "EndNotebookTab() - mismatch - not in notebook\n");
    EXPECT_EQ(SimpleTopContainer(), Form());
}

TEST_F(Notebooks, PagesAreOneBasedAndClamped) {
    SimpleWidget* nb = BeginNotebook("nb");
    Tab("One", 10, 20);
    Tab("Two", 10, 20);
    EndNotebook();
    EXPECT_EQ(nb->GetPage(nb), 1);
    nb->SetPage(nb, 2);
    EXPECT_EQ(nb->GetPage(nb), 2);
    // The stored index counts from zero, while GetPage and SetPage count from one.
    EXPECT_EQ(nb->container.currentPage, 1);
    nb->SetPage(nb, 0);
    EXPECT_EQ(nb->GetPage(nb), 1);
    nb->SetPage(nb, 99);
    EXPECT_EQ(nb->GetPage(nb), 2);
}

using EndForm = FormTest;

// A plain function pointer holds open, so the lambdas given for it cannot capture anything. The
// text in what also becomes part of the test name, which allows letters, digits and underscores.
struct OpenCase {
    const char* what;
    void (*open)();
    const char* message;
};
// Found by googletest through its name, so a failing case is shown by its label and not as raw
// bytes.
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.what;
}

class OpenContainer : public FormTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenContainer, EndSimpleWidgetsReportsTheInnermostAndRealizesNothing) {
    GetParam().open();
    SimpleLabel("l", "abc");
    EXPECT_EQ(Printed(EndSimpleWidgets),
              std::string("EndSimpleWidgets() - mismatch - incomplete ") + GetParam().message);
    // The form may already have its native widget; no other record may have one after the refused
    // end.
    for (const auto& w : SimpleState().widgets)
        EXPECT_TRUE(w->kind == SimpleKindForm || w->native == nullptr) << w->kind;
}

INSTANTIATE_TEST_SUITE_P(
    Form, OpenContainer,
    ::testing::Values(OpenCase{"table", [] { BeginSimpleTable("servers", 2); },
                               "table \"servers\"\n"},
                      OpenCase{"box", [] { BeginSimpleBox("frame"); }, "box \"frame\"\n"},
                      OpenCase{"notebook", [] { BeginNotebook("pages"); }, "notebook \"pages\"\n"},
                      OpenCase{"tab",
                               [] {
                                   BeginNotebook("pages");
                                   BeginNotebookTab("first", "First");
                               },
                               "notebook tab \"first\"\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EndForm, ClosedFormEndsQuietly) {
    BeginSimpleTable("t", 1);
    SimpleLabel("l", "abc");
    EndSimpleTable();
    EXPECT_EQ(Printed(EndSimpleWidgets), "");
}

// Starting a new form drops the old records and the box left open, but the gap of 3 and the left
// margin of 4 set beforehand still apply to the new widgets.
TEST_F(EndForm, BeginReleasesThePreviousFormButKeepsGapAndMargins) {
    BeginSimpleBox("left open");
    SimpleLabel("old", "abc");
    SimpleStackGaps(0, 3);
    SimpleNextMarginsH(4, 0);
    BeginSimpleWidgets(nullptr);
    EXPECT_EQ(SimpleState().widgets.size(), 1u);
    EXPECT_EQ(SimpleTopContainer(), Form());
    EXPECT_EQ(SimpleFind("old"), nullptr);
    SimpleWidget* a = SimpleLabel("a", "abc");
    SimpleWidget* b = SimpleLabel("b", "abc");
    EXPECT_EQ(a->x0, 4);
    EXPECT_EQ(b->y0, LH + 3);
}

using Stacks = FormTest;

TEST_F(Stacks, ThirtyOneOpenContainersAtMost) {
    // Opens SimpleParentSlots - 2 boxes, which with the form makes a depth of SimpleParentSlots -
    // 1. One more is refused and the top container stays as it was.
    for (int i = 1; i < SimpleParentSlots - 1; ++i) // the form is the first
        BeginSimpleBox("box");
    EXPECT_EQ(SimpleState().parentDepth, SimpleParentSlots - 1);
    SimpleWidget* deepest = SimpleTopContainer();
    EXPECT_EQ(Printed([] { BeginSimpleBox("one too many"); }), "Parent stack overflow\n");
    EXPECT_EQ(SimpleTopContainer(), deepest);
}

TEST_F(Stacks, FiveHundredElevenRecordsAtMost) {
    // The form holds the first record, so these labels bring the count to SimpleWidgetSlots - 1.
    for (int i = 1; i < SimpleWidgetSlots - 1; ++i)
        SimpleLabel("filler", "abc");
    SimpleWidget* extra = nullptr;
    EXPECT_EQ(Printed([&] { extra = SimpleLabel("extra", "abc"); }), "Widget stack overflow\n");
    // Callers still get a usable, measured widget when the records are full, but it is not
    // recorded, so SimpleFind cannot find it.
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->width(), 30);
    EXPECT_EQ(SimpleFind("extra"), nullptr);
    EXPECT_EQ(SimpleState().widgets.size(), static_cast<size_t>(SimpleWidgetSlots - 1));
}

} // namespace
