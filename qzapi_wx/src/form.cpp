/*
 * Builds panels that arrange children in a form sizer, and paints the line around framed ones.
 * qzCreateForm picks a builder by the flags, testing floating before framed, and gets back the
 * panel that children go into. Plain and framed forms are placed at once by the caller's record,
 * whereas a floating form only stores its rectangle for qzPlaceFloatingFrame. For a framed form,
 * the outer panel keeps the title and line height that ProcessEvent needs at each paint.
 */
#include "qzapi_wx/src/form.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/errors.h"
#include "qzapi_wx/src/floating.h"
#include "qzapi_wx/src/fonts.h"
#include "qzapi_wx/src/metrics.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/sizer.h"

#include <wx/dcclient.h>

namespace {

long borderStyle(std::int32_t flags) {
    return (flags & QZ_SUNKEN ? wxSUNKEN_BORDER : 0) | (flags & QZ_RAISED ? wxRAISED_BORDER : 0);
}

qzwxPanel* newPanel(wxWindow* parent, const std::string& name, long extraStyle, int base) {
    auto* panel = new qzwxPanel(parent, name, extraStyle);
    qzBindWidget(panel, panel);
    panel->SetSizer(new qzwxSizer(base));
    return panel;
}

// Fill parent: rewrites the record for a form sizer or no sizer, joins any other sizer.
void fillParent(wxWindow* parent, wxWindow* panel, qzPosition* p) {
    wxSizer* sizer = parent->GetSizer();
    if (auto* form = dynamic_cast<qzwxSizer*>(sizer)) {
        // The range 0 to fractionBase on both axes is the whole parent in its own sizer's units:
        // for a base of 100 the record becomes 0, 0, 100, 100.
        p->x = p->y = 0;
        p->width = p->height = form->fractionBase;
    } else if (sizer != nullptr) {
        // A box sizer in the parent is fatal here; other kinds take the panel as an expanding
        // item.
        QZ_ASSERT(dynamic_cast<wxBoxSizer*>(sizer) == nullptr);
        sizer->Add(panel, 1, wxEXPAND);
    } else {
        *p = qzPosition{0, 0, 0, 0, QZ_PIXEL, p->fractionBase};
    }
}

void place(wxWindow* panel, qzPosition* p) {
    // fillParent must come first, because qzApplyPosition then works from the rewritten record.
    if (p->flags & QZ_FILL_PARENT)
        fillParent(panel->GetParent(), panel, p);
    qzApplyPosition(panel, *p);
}

qzHandle plainForm(wxWindow* parent, const std::string& name, qzPosition* p) {
    // The border is read from the flags before place runs, since fillParent can replace them with
    // QZ_PIXEL alone.
    qzwxPanel* panel = newPanel(parent, name, borderStyle(p->flags), p->fractionBase);
    place(panel, p);
    panel->SetAutoLayout(true);
    panel->Layout();
    return panel;
}

// Half the text height puts the frame line through the middle of the title: text 16 pixels high
// gives 8. It has to measure in font 1, the font framedForm gives the title.
int titleHalfHeight(wxWindow* window, const std::string& name) {
    wxClientDC dc(window);
    if (const wxFont* font = qzFindFont(1))
        dc.SetFont(*font);
    return dc.GetTextExtent(wxString::FromUTF8(name)).y / 2;
}

qzHandle framedForm(wxWindow* parent, const std::string& name, qzPosition* p) {
    auto* outer = new qzwxPanel(parent, name, 0);
    qzBindWidget(outer, outer);
    place(outer, p);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* inside = new wxBoxSizer(wxVERTICAL);
    // The 3-pixel border keeps the content off the side and bottom lines, which paintFrameLine
    // draws at 1, W - 1 and H - 1.
    column->Add(inside, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
    outer->SetSizer(column);
    if (p->flags & QZ_TITLED) {
        outer->title =
            new wxStaticText(outer, wxID_ANY, wxString::FromUTF8(name), wxDefaultPosition,
                             wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
        if (const wxFont* font = qzFindFont(1))
            outer->title->SetFont(*font);
        // The title is indented by the same gap4X at which paintFrameLine interrupts the top line;
        // change both together.
        inside->Add(outer->title, 0, wxLEFT, qzMetrics.gap4X);
        outer->frameTop = titleHalfHeight(outer, name);
    } else {
        outer->frameTop = 1;
        // With frameTop 1 the empty item has a border of 2 above and below, 4 pixels in all, so
        // the inner panel starts below the line at y = 2.
        inside->Add(0, 0, 0, wxALL, 2 * outer->frameTop);
    }
    qzwxPanel* panel = newPanel(outer, name + "_child", borderStyle(p->flags), p->fractionBase);
    inside->Add(panel, 1, wxEXPAND);
    outer->framed = true;
    outer->SetAutoLayout(true);
    panel->SetAutoLayout(true);
    outer->Layout();
    return panel;
}

qzHandle floatingForm(qzHandle parent, const std::string& name, qzPosition* p) {
    qzwxFrame* owner = qzNearestFrame(parent->window);
    auto* frame = new qzFloatingFrame(owner, parent, *p);
    qzBindWidget(frame, frame);
    if (p->flags & 0x10) { // purpose unknown; kept as it was
        // Without an anchor, qzPlaceFloatingFrame returns at once, so this frame does not follow
        // the parent.
        frame->anchorWidget = nullptr;
        frame->spareWidth = p->width;
    }
    frame->showOnManage = false;
    auto* column = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(column);
    qzwxPanel* panel = newPanel(frame, name, borderStyle(p->flags), p->fractionBase);
    column->Add(panel, 1, wxEXPAND);
    panel->SetAutoLayout(true);
    frame->Layout();
    return panel;
}

void paintFrameLine(qzwxPanel* panel) {
    wxPaintDC dc(panel);
    dc.SetPen(*wxBLACK_PEN);
    const wxSize size = panel->GetSize();
    const int W = size.x, H = size.y, T = panel->frameTop;
    if (panel->title != nullptr) {
        const int gap = qzMetrics.gap4X;
        wxClientDC measure(panel);
        if (const wxFont* font = qzFindFont(1))
            measure.SetFont(*font);
        const int textWidth = measure.GetTextExtent(panel->title->GetLabel()).x;
        // The line breaks around the title: with a gap of 8 and text 50 wide, the left piece ends
        // at 8 and the right one starts at 8 + 50 + 6 = 64.
        dc.DrawLine(1, T + 1, gap, T + 1);
        dc.DrawLine(gap + textWidth + 6, T + 1, W - 1, T + 1);
    } else {
        dc.DrawLine(1, T + 1, W - 1, T + 1);
    }
    // The sides start at the height of the top line, not at the panel's edge: with T = 8 they
    // begin at y = 9, leaving the upper half of the title above the box.
    dc.DrawLine(W - 1, T + 1, W - 1, H - 1);
    dc.DrawLine(W - 1, H - 1, 1, H - 1);
    dc.DrawLine(1, H - 1, 1, T + 1);
    if (panel->title != nullptr)
        panel->title->Refresh();
}

} // namespace

bool qzWrapperPanelResource(int resource) {
    switch (resource) {
    case QZR_DESTROY_CALLBACK:
    case QZR_HEIGHT:
    case QZR_RESIZE_CALLBACK:
    case QZR_USER_DATA:
    case QZR_WIDTH:
    case QZR_X:
    case QZR_Y:
        return true;
    default:
        return false;
    }
}

qzwxPanel::qzwxPanel(wxWindow* parent, const std::string& name, long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE | style, "panel"),
      qzWindowWidget(name) {}

void qzwxPanel::SetXResVal(int resource, qzWord value) {
    if (resource != QZR_FRACTION_BASE)
        qzWindowWidget::SetXResVal(resource, value);
}

void qzwxPanel::GetXResVal(int resource, qzWord* out) {
    if (resource != QZR_FRACTION_BASE)
        return qzWindowWidget::GetXResVal(resource, out);
    // Without a form sizer *out is left unchanged, so a caller that needs a value must preset it.
    if (auto* sizer = dynamic_cast<qzwxSizer*>(GetSizer()))
        *out = sizer->fractionBase;
}

bool qzwxPanel::ProcessEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_PAINT && framed) {
        paintFrameLine(this);
        qzRouteEvent(*this, event, [this](wxEvent& e) { return wxPanel::ProcessEvent(e); });
        // The paint has been handled by paintFrameLine, so the result is true whatever the routing
        // answers.
        return true;
    }
    // The lambda names wxPanel::ProcessEvent explicitly; a plain virtual call would come back to
    // this method and recurse without end.
    return qzRouteEvent(*this, event, [this](wxEvent& e) { return wxPanel::ProcessEvent(e); });
}

qzHandle qzCreateForm(qzHandle parent, const char* name, qzPosition* position) {
    if (!qzGuard(parent) || position == nullptr)
        return nullptr;
    const std::string formName = name != nullptr ? name : "";
    if (position->flags & QZ_FLOATING)
        return floatingForm(parent, formName, position);
    if (position->flags & QZ_FRAMED)
        return framedForm(parent->window, formName, position);
    return plainForm(parent->window, formName, position);
}
