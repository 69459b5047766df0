/*
 * Builds one page alone in a notebook tab of a test frame and lets tests drive it by record name.
 * Pressing a button and reading a list go to the live control when the record has one, and
 * otherwise fall back to what the record itself holds. Message boxes come from the harness's own
 * store, which is emptied when a page has been built and again whenever a test takes the boxes.
 */
#include "page_gui_util.h"

#include "builder/form_builder.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/button.h>
#include <wx/ctrlsub.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

namespace {

// Null when the record is not realized or its window holds no items; the caller then reads the
// record instead.
wxControlWithItems* live_list(SimpleWidget* w) {
    return w->native ? dynamic_cast<wxControlWithItems*>(w->native->window) : nullptr;
}

} // namespace

PageUnderTest::PageUnderTest(const char* tabName, const char* tabLabel, void (*buildPage)()) {
    frame_ = qzCreateFrame(nullptr, "page test", 900, 800);
    qzPosition position;
    position.flags = QZ_PIXEL;
    position.fractionBase = 100;
    qzHandle form = qzCreateForm(frame_, "form", &position);
    BeginSimpleWidgets(form);
    BeginNotebook("test_notebook");
    BeginNotebookTab(tabName, tabLabel);
    buildPage();
    EndNotebookTab();
    EndNotebook();
    FitSimpleWidgets();
    EndSimpleWidgets();
    qzManage(form);
    qzManage(frame_);
    qzPumpEvents();
    // Boxes shown while the page was built are dropped, so the first TakeBoxes of a test returns
    // only what the test caused.
    qzClearTestBoxes();
}

PageUnderTest::~PageUnderTest() {
    qzDestroyWidget(frame_);
    qzPumpEvents();
}

SimpleWidget* Record(const char* name) {
    SimpleWidget* w = SimpleFind(name);
    EXPECT_NE(nullptr, w) << name;
    return w;
}

void Press(const char* name) {
    SimpleWidget* w = Record(name);
    if (w == nullptr)
        return;
    auto* button = w->native ? dynamic_cast<wxButton*>(w->native->window) : nullptr;
    if (button == nullptr) {
        ASSERT_NE(nullptr, w->OnActivate) << name;
        w->OnActivate(w);
        return;
    }
    // The event goes through the button's own handler chain, so the binding between control and
    // record is tested too, not just OnActivate.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

Lines ListLines(const char* name) {
    SimpleWidget* w = Record(name);
    Lines lines;
    if (w == nullptr)
        return lines;
    if (wxControlWithItems* list = live_list(w)) {
        for (unsigned i = 0; i < list->GetCount(); ++i)
            lines.emplace_back(list->GetString(i).utf8_str());
        return lines;
    }
    for (const SimpleItem& item : w->items)
        lines.push_back(item.label);
    return lines;
}

void SetInputText(const char* name, const std::string& text) {
    SimpleWidget* w = Record(name);
    ASSERT_NE(nullptr, w);
    ASSERT_NE(nullptr, w->SetText);
    w->SetText(w, text.c_str());
}

// A closing line feed adds no empty line, but one in the middle does: "a\n\nb" gives three lines,
// "a\n" gives one and an empty text gives none.
Lines BoxLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<ShownBox> TakeBoxes() {
    std::vector<ShownBox> shown;
    for (const qzTestBox& box : qzTestBoxes())
        shown.push_back({box.title, BoxLines(box.text)});
    qzClearTestBoxes();
    return shown;
}

void ExpectRecordTexts(const std::vector<RecordTexts>& expected) {
    for (const RecordTexts& e : expected) {
        const SimpleWidget* w = Record(e.name);
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(w->text, e.text) << e.name;
        EXPECT_EQ(w->labelText, e.label) << e.name;
    }
}

// Empty cells are left out and the records of other tabs are not looked at. Without a tab of that
// name the result is empty, not a failure.
Lines TabRecords(const char* tabName) {
    Lines records;
    bool inside = false;
    for (const auto& w : SimpleState().widgets) {
        if (w->kind == SimpleKindTab && w->name == tabName) {
            inside = true;
            continue;
        }
        if (!inside || w->kind == SimpleKindEmptyCell)
            continue;
        if (w->kind == SimpleKindEndTab)
            break;
        records.push_back(std::to_string(w->kind) + " " + w->name);
    }
    return records;
}

// Line feeds go only between lines, so {"a", "b"} gives "a\nb" with none at the end.
std::string Joined(const Lines& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

void PrintTo(const ShownBox& box, std::ostream* out) {
    *out << "\"" << box.title << "\": " << Joined(box.lines);
}
