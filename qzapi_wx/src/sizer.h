// The toolkit's form sizer: each child is placed by its own position record alone, in pixels,
// in pixels from the far edges, or in fractions of the container. Children never influence
// each other and the container does not grow to fit them.
#pragma once

#include <wx/sizer.h>

#include <vector>

// One child's placement: the four values of its record and how to read them.
struct qzwxPositionInfo {
    wxWindow* window = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    int mode = 0; // 0 fraction, 1 QZ_CONSTRAINT, 2 QZ_PIXEL
};

// Single-line controls are kept at their own height in the middle of taller cells.
enum class qzAdjust {
    ByClass,      // decided from the wx class of the window
    None,         // multi-line texts and every other kind
    CentreAtBest, // labels and option-menu containers
};

class qzwxSizer : public wxSizer {
  public:
    explicit qzwxSizer(int base) : fractionBase(base) {}

    wxSize CalcMin() override { return wxSize(0, 0); }
    void RepositionChildren(const wxSize& minSize) override;
    bool Detach(wxWindow* window) override;

    // Adds window with a copy of its placement and places it; the window's containing sizer
    // becomes this.
    void AddPlaced(const qzwxPositionInfo& info);
    // Stores a new x, y, width or height (QZR_X, QZR_Y, QZR_WIDTH, QZR_HEIGHT) of child in its
    // placement record; the caller lays the sizer out afterwards.
    virtual void StorePlacement(wxWindow* child, int resource, int value);
    // The record of child, or null when it has none here.
    const qzwxPositionInfo* PlacementOf(const wxWindow* child) const;

    int fractionBase;
    std::vector<qzwxPositionInfo> placements; // in the order the children were added

  private:
    void place(const qzwxPositionInfo& info);
};

// The rectangle a record asks for in an area at origin of size, before adjustments by kind.
// A non-positive fraction base places fraction records nowhere (zero size at the origin).
wxRect qzPlacementRect(const qzwxPositionInfo& info, int fractionBase, wxPoint origin, wxSize size);

// The adjustment by kind applied to a target rectangle of window.
wxRect qzAdjustPlacement(wxWindow* window, wxRect target);
