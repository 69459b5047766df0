// Forms: panels whose children are placed by their position records (kind "panel").
#pragma once

#include "qzapi_wx/src/widget.h"

#include <wx/panel.h>
#include <wx/stattext.h>

class qzwxPanel : public wxPanel, public qzWindowWidget {
  public:
    qzwxPanel(wxWindow* parent, const std::string& name, long style);
    ~qzwxPanel() override { qzReleaseWidget(this); }
    // QZR_FRACTION_BASE reads the base of the panel's form sizer; setting it does nothing.
    void SetXResVal(int resource, qzWord value) override;
    void GetXResVal(int resource, qzWord* out) override;
    bool ProcessEvent(wxEvent& event) override;

    bool framed = false;
    int frameTop = 0; // pixels from the top where the frame line runs
    wxStaticText* title = nullptr;
};

// Whether a panel that wraps one inner control (a list, an option menu) answers the resource
// itself: its place, its size and its own callbacks; the inner control answers the rest.
bool qzWrapperPanelResource(int resource);

// Creates the form name in parent and returns the panel that receives its children, with a
// form sizer of position->fractionBase. By position->flags:
//   plain: one panel, placed by the record;
//   QZ_FRAMED: an outer panel with a painted frame line around an inner panel name + "_child"
//     (returned); with QZ_TITLED the line leaves a gap for name in font 1;
//   QZ_FLOATING: a borderless frame over parent covering the record's fractions of it, shown
//     and placed by qzManage and kept over it when the owner frame moves or changes size;
//   QZ_FILL_PARENT: the whole parent (the caller's record is rewritten to say so);
//   QZ_SUNKEN / QZ_RAISED: the border of the panel that holds the children.
qzHandle qzCreateForm(qzHandle parent, const char* name, qzPosition* position);
