#include "qzapi_wx/src/qzwindows.h"
#include "tests/qzapi_wx/controls_fixture.h"

#include <cstdlib>

namespace {

struct GridCase {
    int count, columns;
    bool horizontal;
    int gridColumns, gridRows;
    std::vector<int> cells;
};

TEST(RadioLayout, ItemsGoDownColumnsOrAlongRows) {
    const GridCase cases[] = {
        {6, 2, false, 2, 3, {0, 3, 1, 4, 2, 5}},
        {6, 2, true, 3, 2, {0, 1, 2, 3, 4, 5}},
        {7, 3, false, 3, 3, {0, 3, 6, 1, 4, -1, 2, 5, -1}},
        {3, 0, false, 1, 3, {0, 1, 2}},
    };
    for (const GridCase& c : cases) {
        const qzRadioGrid grid = qzRadioLayout(c.count, c.columns, c.horizontal);
        EXPECT_EQ(c.gridColumns, grid.columns) << c.count << "/" << c.columns;
        EXPECT_EQ(c.gridRows, grid.rows) << c.count << "/" << c.columns;
        EXPECT_EQ(c.cells, grid.cells) << c.count << "/" << c.columns;
    }
}

class RadioBoxes : public Controls {
  protected:
    qzHandle makeBox(int count, int columns, std::int32_t flags, int selected = -1) {
        labels_.clear();
        items_.assign(count, qzRadioItem{});
        pair_ = logged();
        for (int i = 0; i < count; ++i)
            labels_.push_back("item " + std::to_string(i + 1));
        // Only now that the labels stay where they are may the items point at them.
        for (int i = 0; i < count; ++i) {
            items_[i].label = labels_[i].c_str();
            items_[i].callback = &pair_;
        }
        spec_ = qzRadioSpec{0, columns, count, selected, items_.data()};
        qzPosition pos = at(10, 10, 400, 200, flags);
        return qzCreateRadioBox(form_, "radio_box", &pos, 0, &spec_);
    }
    wxPoint where(int item) { return items_[item].handle->window->GetPosition(); }

    std::vector<std::string> labels_;
    std::vector<qzRadioItem> items_;
    qzRadioSpec spec_;
    qzCallbackPair pair_;
};

TEST_F(RadioBoxes, SixItemsInTwoColumnsGoDownEachColumn) {
    ASSERT_NE(nullptr, makeBox(6, 2, 0));
    EXPECT_EQ(where(0).x, where(2).x);
    EXPECT_LT(where(0).y, where(1).y);
    EXPECT_LT(where(1).y, where(2).y);
    EXPECT_EQ(where(0).y, where(3).y);
    EXPECT_LT(where(0).x, where(3).x);
    EXPECT_EQ("radioButton", items_[0].handle->window->GetName());
}

TEST_F(RadioBoxes, HorizontalFlagPutsItemsAlongRows) {
    ASSERT_NE(nullptr, makeBox(6, 2, QZ_HORIZONTAL));
    EXPECT_EQ(where(0).y, where(2).y);
    EXPECT_LT(where(0).x, where(1).x);
    EXPECT_LT(where(1).x, where(2).x);
    EXPECT_EQ(where(0).x, where(3).x);
    EXPECT_LT(where(0).y, where(3).y);
}

TEST_F(RadioBoxes, SevenItemsInThreeColumnsLeaveTwoCellsEmpty) {
    ASSERT_NE(nullptr, makeBox(7, 3, 0));
    EXPECT_LT(where(3).x, where(6).x);
    EXPECT_EQ(where(0).y, where(6).y);
    EXPECT_EQ(where(2).y, where(5).y);
}

TEST_F(RadioBoxes, NoItemsGiveNoBox) {
    EXPECT_EQ(nullptr, makeBox(0, 1, 0));
}

TEST_F(RadioBoxes, SetMovesTheMarkQuietlyAndTheNextClickTellsTheRememberedOne) {
    qzHandle box = makeBox(3, 1, 0, 0);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(0, qzRadioGet(box));
    qzRadioSet(box, 1);
    EXPECT_EQ(1, qzRadioGet(box));
    EXPECT_TRUE(calls().empty());

    auto* third = static_cast<wxRadioButton*>(items_[2].handle->window);
    third->SetValue(true);
    send(third, wxEVT_RADIOBUTTON, 1);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(items_[0].handle, calls()[0].widget) << "the box still had item 1";
    EXPECT_EQ(2, calls()[0].record.word[0]);
    EXPECT_EQ(0, calls()[0].record.word[1]);
    EXPECT_EQ(items_[2].handle, calls()[1].widget);
    EXPECT_EQ(1, calls()[1].record.word[1]);
    EXPECT_EQ(2, qzRadioGet(box));
    EXPECT_EQ(2, static_cast<qzRadioBox*>(box)->selection);
}

TEST_F(RadioBoxes, StateResourceKeepsTheSelectionWithoutCallbacks) {
    qzHandle box = makeBox(3, 1, 0);
    auto* radio = static_cast<qzRadioBox*>(box);
    EXPECT_EQ(-1, radio->selection);
    qzSetValue(items_[1].handle, QZR_STATE, 1);
    EXPECT_EQ(1, radio->selection);
    EXPECT_EQ(1, get(items_[1].handle, QZR_STATE));
    qzSetValue(items_[1].handle, QZR_STATE, 0);
    EXPECT_EQ(-1, radio->selection);
    EXPECT_TRUE(calls().empty());
}

TEST_F(Controls, LabelRenamedByNameResourceShowsTheNewText) {
    qzPosition pos = at(5, 5, 200, 20);
    qzHandle label = qzCreateLabel(form_, "Server:", &pos);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("staticText", label->window->GetName());
    qzSetValue(label, QZR_NAME, reinterpret_cast<qzWord>("Host:"));
    EXPECT_EQ("Host:", label->window->GetLabel());
    char* name = reinterpret_cast<char*>(get(label, QZR_NAME));
    EXPECT_STREQ("Host:", name);
    qzFree(name);
}

TEST_F(Controls, LabelAlignmentComesFromTheFlags) {
    const std::pair<std::int32_t, long> cases[] = {
        {0, wxALIGN_LEFT}, {2, wxALIGN_CENTRE_HORIZONTAL}, {4, wxALIGN_RIGHT}};
    for (const auto& [flags, style] : cases) {
        qzPosition pos = at(5, 5, 200, 20, flags);
        qzHandle label = qzCreateLabel(form_, "x", &pos);
        EXPECT_EQ(style,
                  label->window->GetWindowStyleFlag() & (wxALIGN_CENTRE_HORIZONTAL | wxALIGN_RIGHT))
            << flags;
        EXPECT_TRUE(label->window->HasFlag(wxST_NO_AUTORESIZE));
    }
}

TEST_F(Controls, LabelCallsItsCallbackWithoutRecordOnButtonRelease) {
    qzPosition pos = at(5, 5, 200, 20);
    qzHandle label = qzCreateLabel(form_, "click", &pos);
    qzAddCallback(label, QZR_CALLBACK, logCall, 7);
    for (wxEventType type : {wxEVT_LEFT_UP, wxEVT_RIGHT_UP, wxEVT_LEFT_DOWN}) {
        wxMouseEvent up(type);
        up.SetEventObject(label->window);
        label->window->GetEventHandler()->ProcessEvent(up);
    }
    ASSERT_EQ(2u, calls().size());
    EXPECT_FALSE(calls()[0].hadRecord);
    EXPECT_EQ(7, calls()[0].clientData);
}

TEST_F(Controls, SeparatorDirectionFollowsTheHorizontalFlag) {
    qzPosition across = at(0, 50, 300, 10, QZ_HORIZONTAL);
    qzPosition down = at(0, 50, 10, 100);
    auto* h = static_cast<wxStaticLine*>(qzCreateSeparator(form_, "sep", &across)->window);
    auto* v = static_cast<wxStaticLine*>(qzCreateSeparator(form_, "sep", &down)->window);
    EXPECT_FALSE(h->IsVertical());
    EXPECT_TRUE(v->IsVertical());
    EXPECT_EQ("staticLine", h->GetName());
}

} // namespace
