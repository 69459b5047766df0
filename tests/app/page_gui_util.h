// What the page GUI tests share: one page built alone inside a notebook tab of a test frame,
// pressing its buttons, reading its lists and the message boxes it showed.
#pragma once

#include "builder/simple_widget.h"
#include "qzapi_wx/src/types.h"

#include <ostream>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// Builds the page between BeginNotebookTab and EndNotebookTab of a fresh form in a frame of its
// own, and realizes the form. The frame goes with the object.
class PageUnderTest {
  public:
    PageUnderTest(const char* tabName, const char* tabLabel, void (*buildPage)());
    ~PageUnderTest();
    PageUnderTest(const PageUnderTest&) = delete;
    PageUnderTest& operator=(const PageUnderTest&) = delete;

  private:
    qzHandle frame_ = nullptr;
};

// The named record; fails the test when there is none.
SimpleWidget* Record(const char* name);
// Runs the button's handler as a click does: through the live button when it is realized.
void Press(const char* name);
// The list's items as shown.
Lines ListLines(const char* name);
void SetInputText(const char* name, const std::string& text);

// A message box's lines as the harness recorded them.
Lines BoxLines(const std::string& text);
// The boxes shown since the last call, as title and lines; clears them.
struct ShownBox {
    std::string title;
    Lines lines;
    bool operator==(const ShownBox&) const = default;
};
std::vector<ShownBox> TakeBoxes();

// A record's own text and its label text, as the page describes them.
struct RecordTexts {
    const char* name;
    const char* label;
    const char* text;
};
void ExpectRecordTexts(const std::vector<RecordTexts>& expected);

// "kind name" of every record the open tab got, in creation order, up to its end.
Lines TabRecords(const char* tabName);

// The lines as one message box shows them.
std::string Joined(const Lines& lines);

void PrintTo(const ShownBox& box, std::ostream* out);
