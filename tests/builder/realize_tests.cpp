/*
 * Checks that realization puts toolkit windows where the layout computed them. The tests describe
 * a form, realize it through the fixture and compare native geometry with the record's rectangle,
 * adding the space its label takes. Others cover hidden records, a table with no content and a
 * container left open, where the message printed and the windows that were not made matter. Sizes
 * come from the live toolkit's metrics, so expectations are calculated instead of fixed.
 */
#include "qzapi_wx/src/qzwindows.h"
#include "tests/builder/realize_fixture.h"

#include <cstdio>
#include <string>

namespace {

// Where the widget of a record with a label on the left, above or none must sit.
struct Placement {
    const char* what;
    const char* label;
};

TEST_F(RealizedForm, ButtonsSitWhereTheirLabelSays) {
    // The blanks in a label set the indent, 10 pixels for each. Two blanks alone give no label and
    // an indent of 20; the three after the newline put the button below "Choose" and 30 pixels in.
    const Placement cases[] = {{"none", "  "}, {"left", "Status"}, {"above", "Choose\n   "}};
    BeginSimpleTable("t", 1);
    SimpleWidget* b[3];
    for (int i = 0; i < 3; ++i)
        b[i] = SimpleButton(nullptr, cases[i].label, "Refresh");
    EndSimpleTable();
    realize();
    const int bw = SimpleState().measuring.ButtonWidth("Refresh"), bh = m().buttonHeight;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        ASSERT_NE(nullptr, b[i]->native);
        // Only the "left" case uses this width; the label above shifts its button down, not
        // sideways by its own width.
        const int lw = b[i]->labelText.empty() ? 0 : SimpleState().measuring.LabelWidth("Status");
        wxRect expected;
        if (i == 0)
            expected = {b[i]->x0 + 20, b[i]->y0, bw, bh};
        else if (i == 1)
            expected = {b[i]->x0 + lw + m().gap2X, b[i]->y0, bw, bh};
        else
            expected = {b[i]->x0 + 30, b[i]->y0 + m().labelHeight + m().gap2Y, bw, bh};
        EXPECT_EQ(expected, rectOf(b[i]->native));
        // A label of blanks alone makes no label window.
        EXPECT_EQ(i != 0, b[i]->labelNative != nullptr);
    }
    // A label on the left is centred on its widget.
    EXPECT_EQ(b[1]->y0 + (bh - m().labelHeight) / 2, rectOf(b[1]->labelNative).y);
}

TEST_F(RealizedForm, EveryKindSitsAtItsRectangle) {
    const SimpleMeasuring& ms = SimpleState().measuring;
    BeginSimpleTable("t", 2);
    SimpleWidget* first = SimpleTextInput("first", nullptr, 20);
    SimpleWidget* text = SimpleTextInput("text", "Name  ", 20);
    SimpleWidget* menu = SimpleOptionMenuV("menu", "Server\n  ", "localhost", "[]Specify a Server",
                                           static_cast<const char*>(nullptr));
    SimpleWidget* toggle = SimpleToggle("toggle", " ", "[off|on] Restart");
    SimpleWidget* list = SimpleScrolledList("list", "Jobs\n ", 30, 5, nullptr, 0);
    SimpleWidget* radio = SimpleRadioBoxV("radio", "Mode\n  ", 2, "a", "bb", "ccc",
                                          static_cast<const char*>(nullptr));
    EndSimpleTable();
    // Measured as the layout did: the first text field may change the measuring font, and
    // the second must still fit its cell.
    const int textWidth = ms.TextFieldWidth(20);
    realize();
    const int lh = m().labelHeight, ga = m().gap2Y;
    // Expected rectangles start from the record's corner. "Name  " moves its field by the label's
    // width, the gap and 20 for two blanks. A label above moves its widget down by label height
    // and gap, except for the radio box, which starts directly below the label's height. The
    // list's one blank also takes 10 off its width.
    struct Case {
        SimpleWidget* w;
        wxRect widget;
    } cases[] = {
        {text,
         {text->x0 + ms.LabelWidth("Name") + m().gap2X + 20, text->y0, textWidth, m().textHeight}},
        {first, {first->x0, first->y0, textWidth, m().textHeight}},
        {menu, {menu->x0 + 20, menu->y0 + lh + ga, menu->menuWidth, m().choiceHeight}},
        {toggle, {toggle->x0 + 10, toggle->y0, ms.ToggleWidth("Restart"), m().toggleHeight}},
        {list, {list->x0 + 10, list->y0 + lh + ga, list->width() - 10, list->height() - lh - ga}},
        {radio, {radio->x0 + 20, radio->y0 + lh, radio->areaWidth, radio->areaHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w->name);
        ASSERT_NE(nullptr, c.w->native);
        EXPECT_EQ(c.widget, placedRect(c.w->native));
        if (c.w->labelNative != nullptr) {
            EXPECT_EQ(c.w->x0, rectOf(c.w->labelNative).x);
        }
    }
    // The toggle's single blank only indents it by 10 pixels.
    EXPECT_EQ(nullptr, toggle->labelNative);
}

TEST_F(RealizedForm, ContainersAndLabelsTakeTheirComputedRectangles) {
    SimpleWidget* table = BeginSimpleTable("outer", 2);
    SimpleWidget* label = SimpleLabel("l", "License Information");
    SimpleWidget* box = BeginSimpleBox("box");
    SimpleLabel(nullptr, "inside");
    EndSimpleBox();
    EndSimpleTable();
    // Fitted here, ahead of realize(), so the form panel's size can be checked before any widget
    // exists in it.
    FitSimpleWidgets();
    // Fitting gives the form panel the form's size, which the main form then gives the frame.
    EXPECT_EQ(wxRect(0, 0, table->x1, table->y1), rectOf(form_));
    realize();
    for (SimpleWidget* w : {table, label, box}) {
        SCOPED_TRACE(w->name);
        ASSERT_NE(nullptr, w->native);
        EXPECT_EQ(wxRect(w->x0, w->y0, w->width(), w->height()), rectOf(w->native));
    }
    // The box must be a child window of the table, not a sibling placed on top of it.
    EXPECT_EQ(table->native->window, box->native->window->GetParent());
}

TEST_F(RealizedForm, SeparatorRowsGetALineThroughTheirMiddle) {
    SimpleWidget* table = BeginSimpleTable("t", 2);
    SimpleContainerMargins(4, 4);
    SimpleLabel(nullptr, "a");
    SimpleLabel(nullptr, "b");
    SimpleSeparator(12);
    SimpleLabel(nullptr, "c");
    EndSimpleTable();
    realize();
    // Cells are stored in order: a and b fill 0 and 1, and the separator row takes 2 and 3 in this
    // two-column table.
    const SimpleCell& first = table->container.cells[2];
    ASSERT_EQ(SimpleKindSeparator, first.widget->kind);
    ASSERT_NE(nullptr, first.widget->native);
    const wxRect line = rectOf(first.widget->native);
    // The row is 12 high, so the line starts 6 below its top. It begins at the margin, 4, and its
    // width is the last cell's right edge less that 4, which carries it across both columns.
    EXPECT_EQ(wxRect(4, first.y0 + 6, table->container.cells[3].x1 - 4, 2), line);
}

TEST_F(RealizedForm, HiddenRecordsStartHiddenWithTheirLabels) {
    BeginSimpleTable("t", 1);
    SimpleWidget* button = SimpleButton("del", "Job", "Delete Item");
    SimpleWidget* empty = SimpleScrolledList("e", "Empty\n", 20, 3, nullptr, 0);
    const char* items[] = {"one", "two"};
    SimpleWidget* filled = SimpleScrolledList("f", nullptr, 20, 3, items, 2);
    SimpleWidget* shown = SimpleLabel("s", "shown");
    EndSimpleTable();
    // Hidden while there is only a record, so realization itself has to apply the state to the
    // widget and its label.
    for (SimpleWidget* w : {button, empty, filled})
        w->Hide(w);
    realize();
    for (SimpleWidget* w : {button, empty, filled}) {
        SCOPED_TRACE(w->name);
        EXPECT_FALSE(qzIsManaged(w->native));
        // The filled list has no label, so there is nothing to check for it.
        if (w->labelNative != nullptr) {
            EXPECT_FALSE(qzIsManaged(w->labelNative));
        }
        EXPECT_EQ(0, SimpleIsShown(w->name.c_str()));
    }
    EXPECT_EQ(1, SimpleIsShown("s"));
    // One Show call must bring back the label along with the button.
    button->Show(button);
    EXPECT_TRUE(qzIsManaged(button->native));
    EXPECT_TRUE(qzIsManaged(button->labelNative));
    EXPECT_TRUE(qzIsManaged(shown->native));
}

TEST_F(RealizedForm, EmptyTableIsReportedAndTheRestRealizedInItsContainer) {
    BeginSimpleTable("outer", 1);
    SimpleWidget* empty = BeginSimpleTable("void", 1);
    EndSimpleTable();
    SimpleWidget* after = SimpleLabel(nullptr, "after");
    EndSimpleTable();
    // The capture covers realization only, and the search below accepts other output around the
    // message.
    testing::internal::CaptureStdout();
    realize();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              out.find("RealizeSimpleTable(\"void\"): Failed for EMPTY TABLE!!!\n"))
        << out;
    // The empty table gets no window, but the label after it must still be made.
    EXPECT_EQ(nullptr, empty->native);
    ASSERT_NE(nullptr, after->native);
    // Shows that realization carried on in the outer table after the failure, since the label's
    // parent window is that table's.
    EXPECT_EQ("outer", qzWidgetOfWindow(after->native->window->GetParent())->name);
}

TEST_F(RealizedForm, OpenContainerStopsRealization) {
    BeginSimpleTable("left_open", 1);
    SimpleWidget* label = SimpleLabel(nullptr, "x");
    testing::internal::CaptureStdout();
    // Called directly instead of through realize(), which would fit the form and show the frame as
    // well.
    EndSimpleWidgets();
    EXPECT_EQ("EndSimpleWidgets() - mismatch - incomplete table \"left_open\"\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(nullptr, label->native);
    // Closes the table after the check, so no container is left open for TearDown.
    EndSimpleTable();
}

} // namespace
