// The toolkit's form sizer. It places the children of frames and forms by their position
// records; the layout unit fills in the placement rules.
#pragma once

#include <wx/sizer.h>

class qzwxSizer : public wxSizer {
  public:
    explicit qzwxSizer(int base) : fractionBase(base) {}

    wxSize CalcMin() override { return wxSize(0, 0); }
    void RepositionChildren(const wxSize&) override {}

    // Stores a new x, y, width or height (QZR_X, QZR_Y, QZR_WIDTH, QZR_HEIGHT) of child in its
    // placement record; the caller lays the sizer out afterwards.
    virtual void StorePlacement(wxWindow* child, int resource, int value);

    int fractionBase;
};
