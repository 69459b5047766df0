// Labels (kind "staticText"), separator lines ("staticLine") and radio boxes (a "panel" of
// "radioButton"s).
#pragma once

#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/widget.h"

#include <wx/radiobut.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <vector>

// Calls its main callback, with no record, when a mouse button is released over it.
// QZR_NAME also changes the shown text.
class qzwxStaticText : public wxStaticText, public qzCBWidget {
  public:
    qzwxStaticText(wxWindow* parent, const std::string& text, long style);
    ~qzwxStaticText() override { qzReleaseWidget(this); }
    void SetXResVal(int resource, qzWord value) override;
    bool ProcessEvent(wxEvent& event) override;
};

class qzwxStaticLine : public wxStaticLine, public qzWindowWidget {
  public:
    qzwxStaticLine(wxWindow* parent, const std::string& name, long style);
    ~qzwxStaticLine() override { qzReleaseWidget(this); }
    bool ProcessEvent(wxEvent& event) override;
};

// QZR_STATE 1/0 turns it on or off without callbacks; QZR_NAME sets its text too.
class qzwxRadioButton : public wxRadioButton, public qzCBWidget {
  public:
    qzwxRadioButton(wxWindow* parent, const std::string& label, long style);
    ~qzwxRadioButton() override { qzReleaseWidget(this); }
    void SetXResVal(int resource, qzWord value) override;
    void GetXResVal(int resource, qzWord* out) override;
    bool ProcessEvent(wxEvent& event) override;
};

class qzRadioBox : public qzwxPanel {
  public:
    qzRadioBox(wxWindow* parent, const std::string& name);
    ~qzRadioBox() override { qzReleaseWidget(this); }
    bool ProcessEvent(wxEvent& event) override;
    int IndexOf(const wxWindow* button) const;

    int selection = -1; // the button the box believes is on
    int buttonCount = 0;
    std::vector<qzwxRadioButton*> buttons;
};

// One item of a radio box; handle is filled with the created button.
struct qzRadioItem {
    const char* label = nullptr;
    const char* helpText = nullptr;
    const qzCallbackPair* callback = nullptr;
    qzWord unused = 0;
    qzHandle handle = nullptr;
};

struct qzRadioSpec {
    qzWord unused = 0;
    int columns = 0; // 0 counts as 1; with QZ_HORIZONTAL it counts rows
    int count = 0;
    int selected = -1; // negative: none
    qzRadioItem* items = nullptr;
};

// Alignment from position->flags & 6: 2 centred, 4 right, else left. text is also the name.
qzHandle qzCreateLabel(qzHandle parent, const char* text, const qzPosition* position,
                       qzWord unused1 = 0, qzWord unused2 = 0);
// Horizontal with QZ_HORIZONTAL in position->flags, else vertical.
qzHandle qzCreateSeparator(qzHandle parent, const char* name, const qzPosition* position);
// Null when spec->count is 0.
qzHandle qzCreateRadioBox(qzHandle parent, const char* label, const qzPosition* position,
                          qzWord unused, qzRadioSpec* spec);
// The first button that is on, or -1.
int qzRadioGet(qzHandle box);
// Turns button index on without callbacks; the box's remembered selection stays.
void qzRadioSet(qzHandle box, int index);

// The grid a radio box of count items in columns uses: {columns, rows} of cells, and the item of
// each cell row by row (-1 for an empty cell).
struct qzRadioGrid {
    int columns = 0, rows = 0;
    std::vector<int> cells;
};
qzRadioGrid qzRadioLayout(int count, int columns, bool horizontal);
