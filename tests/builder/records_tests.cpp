/*
 * Checks the bookkeeping on form records: visibility flags, lookup by name, renaming and moving.
 * Tests create records through the builder calls, change them through the record's own function
 * members or through calls that take a name, and read flags, names or coordinates back. The two
 * routes differ in what they carry along to attached inputs, so both are exercised.
 */
#include "fixed_metrics.h"

namespace {

using Records = FormTest;

TEST_F(Records, HiddenBeforeRealizationIsOnlyTheFlag) {
    SimpleWidget* button = SimpleButton("vora_delete", "Job", "Delete Item");
    EXPECT_EQ(SimpleIsShown("vora_delete"), 1);
    button->Hide(button);
    EXPECT_EQ(button->flags & SimpleHidden, SimpleHidden);
    EXPECT_EQ(SimpleIsShown("vora_delete"), 0);
    button->Show(button);
    EXPECT_EQ(SimpleIsShown("vora_delete"), 1);
    EXPECT_EQ(SimpleHide("vora_delete"), button);
    EXPECT_EQ(SimpleIsShown("vora_delete"), 0);
    EXPECT_EQ(SimpleShow("vora_delete"), button);
    EXPECT_EQ(button->flags & SimpleHidden, 0);
}

TEST_F(Records, PairedAndAppendedRecordsFollowTheirOwner) {
    const char* const items[] = {"localhost", "[]Specify a Server"};
    SimpleWidget* menu = SimpleOptionMenu("m", nullptr, items, 2);
    SimpleWidget* host = SimpleTextInput("host", nullptr, 20);
    SimpleWidget* port = SimpleTextInput("port", nullptr, 5);
    menu->paired = host;
    menu->pairedItem = 1;
    host->flags |= SimplePaired;
    menu->appended = port;
    port->flags |= SimpleAppended;

    host->Show(host); // its own Show does nothing
    // The appended flag blocks a direct Hide just as the paired flag blocks a direct Show, so
    // visibility stays under the owner's control.
    port->Hide(port);
    EXPECT_EQ(host->flags & SimpleHidden, 0);
    EXPECT_EQ(port->flags & SimpleHidden, 0);

    menu->Hide(menu);
    EXPECT_EQ(host->flags & SimpleHidden, SimpleHidden);
    EXPECT_EQ(port->flags & SimpleHidden, SimpleHidden);

    menu->Show(menu); // choice 0 is not the paired item
    EXPECT_EQ(host->flags & SimpleHidden, SimpleHidden);
    EXPECT_EQ(port->flags & SimpleHidden, 0);
    // choice and pairedItem both count from 0, so 1 is "[]Specify a Server". Assigning the field
    // updates no flags, which is why Show has to run again.
    menu->choice = 1;
    menu->Show(menu);
    EXPECT_EQ(host->flags & SimpleHidden, 0);

    // By name the inputs are not carried along.
    SimpleHide("m");
    EXPECT_EQ(host->flags & SimpleHidden, 0);
}

TEST_F(Records, FindSkipsMarkersCellsAndBindings) {
    BeginSimpleTable("t", 2);
    SimpleEmptyCell();
    SimpleWidget* first = SimpleLabel("twin", "a");
    SimpleLabel("twin", "b");
    EndSimpleTable();
    EXPECT_EQ(SimpleFind("twin"), first);
    EXPECT_EQ(SimpleFind("t")->kind, SimpleKindTable);
    EXPECT_EQ(SimpleFind(""), Form()); // the form has no name
    EXPECT_EQ(SimpleFind(nullptr), nullptr);
    EXPECT_EQ(SimpleFind("Twin"), nullptr);

    // The name is assigned directly because lookup must skip the end marker by its kind, even when
    // the name matches.
    SimpleState().widgets.back()->name = "marker"; // the end of the table
    EXPECT_EQ(SimpleFind("marker"), nullptr);
}

TEST_F(Records, ByNameOnlyKindsWithAToolkitWidget) {
    EXPECT_EQ(SimpleShow("nobody"), nullptr);
    EXPECT_EQ(SimpleHide("nobody"), nullptr);
    // The result has three values, 1 shown, 0 hidden and -1 no such record, so it cannot serve as
    // a plain truth value.
    EXPECT_EQ(SimpleIsShown("nobody"), -1);
    BeginSimpleBox("box");
    SimpleLabel("l", "abc");
    EndSimpleBox();
    EXPECT_EQ(SimpleIsShown("box"), 1);
    SimpleWidget* marker = SimpleNewestRecord();
    SimpleRename(marker, "end");
    EXPECT_EQ(marker->name, "");
}

TEST_F(Records, RenameReplacesTheName) {
    SimpleWidget* label = SimpleLabel("old", "abc");
    SimpleRename(label, "new");
    EXPECT_EQ(SimpleFind("new"), label);
    EXPECT_EQ(SimpleFind("old"), nullptr);
}

TEST_F(Records, MoveKeepsTheSize) {
    SimpleWidget* label = SimpleLabel("l", Wide(40).c_str());
    label->Move(label, 12, 34);
    EXPECT_EQ(RectOf(label), (Rect{12, 34, 52, 34 + LH}));
}

} // namespace
