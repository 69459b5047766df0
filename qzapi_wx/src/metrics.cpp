#include "qzapi_wx/src/metrics.h"

#include "qzapi_wx/src/best_size.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <map>
#include <utility>

qzMetricsRecord qzMetrics;

namespace {

const char sample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char wideLabel[] = "XXXXXXXXXXXXXXXXXXXX";

// The fonts of the sample controls, for the measuring functions.
struct SampleFonts {
    wxFont button, label, text, toggle;
};
SampleFonts sampleFonts;

int roundHalfUp(double v) {
    return static_cast<int>(v + 0.5);
}

// The size the control asks for, with its own border and padding.
wxSize bestSize(const wxWindow* w) {
    return qzBestSize(w);
}

wxSize textExtent(wxDC& dc, const wxFont& font, const wxString& text) {
    if (font.IsOk())
        dc.SetFont(font);
    return dc.GetTextExtent(text);
}

// Creating a client context costs more than measuring on it, and a form measures every label
// and button: the top window's context is kept until that window goes or the toolkit ends,
// with the font last set on it and the extents it measured, since a form measures the same
// texts again ("M" and "0" for every text field, repeated labels).
struct KeptContext {
    wxWindow* window = nullptr;
    wxClientDC* dc = nullptr;
    wxFont font;
    std::map<std::pair<const wxObjectRefData*, std::string>, wxSize> extents;
};
KeptContext kept;

void forgetContextOfDestroyed(wxWindowDestroyEvent& event);

void forgetKeptContext() {
    if (kept.window != nullptr)
        kept.window->Unbind(wxEVT_DESTROY, forgetContextOfDestroyed);
    delete kept.dc;
    kept = {};
}

void forgetContextOfDestroyed(wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == kept.window)
        forgetKeptContext();
    event.Skip();
}

wxDC* contextOf(wxWindow* top) {
    if (kept.window != top) {
        forgetKeptContext();
        kept.window = top;
        kept.dc = new wxClientDC(top);
        top->Bind(wxEVT_DESTROY, forgetContextOfDestroyed);
    }
    return kept.dc->IsOk() ? kept.dc : nullptr;
}

// A sample font lives as long as the toolkit, so its shared data names it; the text font is
// replaced only through qzSetTextMeasureFont, which forgets the extents.
wxSize keptExtent(wxDC& dc, const wxFont& font, const std::string& text) {
    const auto key = std::make_pair(font.GetRefData(), text);
    if (const auto found = kept.extents.find(key); found != kept.extents.end())
        return found->second;
    if (font.GetRefData() != kept.font.GetRefData()) {
        dc.SetFont(font);
        kept.font = font;
    }
    return kept.extents[key] = dc.GetTextExtent(wxString::FromUTF8(text));
}

// Measures on the top window's client context, or on the screen when there is none yet.
// Without a font a fresh context measures in its own default font.
wxSize measureText(const wxFont& font, const std::string& text) {
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
        if (font.IsOk()) {
            if (wxDC* dc = contextOf(top))
                return keptExtent(*dc, font, text);
        } else if (wxClientDC dc(top); dc.IsOk()) {
            return textExtent(dc, font, wxString::FromUTF8(text));
        }
    }
    wxScreenDC dc;
    return textExtent(dc, font, wxString::FromUTF8(text));
}

void measureUnits(wxWindow* frame) {
    wxClientDC dc(frame);
    // The drawing context's own font stands in for the bold window font (default GUI font).
    const wxSize extent = textExtent(dc, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), sample);
    qzMetrics.unitX = extent.x / 62.0 / 4.0;
    qzMetrics.unitY = extent.y / 8.0;
}

void measureButton(wxWindow* frame) {
    auto* button = new wxButton(frame, wxID_ANY, ".", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    qzMetrics.buttonHeight = bestSize(button).y;
    qzMetrics.buttonMinWidth = bestSize(button).x;
    button->SetLabel(wideLabel);
    button->InvalidateBestSize();
    const int labelWidth = button->GetTextExtent(wideLabel).x;
    qzMetrics.buttonPadding = bestSize(button).x - labelWidth;
    sampleFonts.button = button->GetFont();
    button->Destroy();
}

void measureLabel(wxWindow* frame) {
    auto* label = new wxStaticText(frame, wxID_ANY, "Mmjl1", wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    qzMetrics.labelHeight = bestSize(label).y;
    sampleFonts.label = label->GetFont();
    label->Destroy();
}

void measureChoice(wxWindow* frame) {
    const wxString items[] = {wideLabel};
    auto* choice = new wxChoice(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, items, 0,
                                wxDefaultValidator, "choice");
    choice->SetSelection(0); // an empty choice asks for no room for its text
    qzMetrics.choiceHeight = bestSize(choice).y;
    choice->Destroy();
}

void measureTextField(wxWindow* frame) {
    auto* text = new wxTextCtrl(frame, wxID_ANY, sample, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "text");
    qzMetrics.textHeight = bestSize(text).y;
    sampleFonts.text = text->GetFont();
    text->Destroy();
}

// The sample radio button is the only one in its group, so it is checked, and GTK's theme draws
// the check mark from an SVG image: loading it maps an image library of several megabytes
// (librsvg, libxml2) that the license manager never needs otherwise. The mark's size comes from
// the theme's minimum width and height, not from the image, so the sample is measured without it.
class qzwxMeasuringRadioButton : public wxRadioButton {
  public:
    explicit qzwxMeasuringRadioButton(wxWindow* parent) {
        // Created in two steps so that Create's size request already calls the override.
        Create(parent, wxID_ANY, " ", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
               "radioButton");
    }

  protected:
    wxSize DoGetBestSize() const override {
#ifdef __WXGTK3__
        if (!markDropped) {
            markDropped = true;
            const_cast<qzwxMeasuringRadioButton*>(this)->GTKApplyCssStyle(
                "radio { -gtk-icon-source: none; }");
        }
#endif
        return wxRadioButton::DoGetBestSize();
    }

  private:
    mutable bool markDropped = false;
};

void measureToggle(wxWindow* frame) {
    auto* radio = new qzwxMeasuringRadioButton(frame);
    qzMetrics.toggleHeight = bestSize(radio).y;
    qzMetrics.toggleIndicatorWidth = bestSize(radio).x;
    sampleFonts.toggle = radio->GetFont();
    radio->Destroy();
}

void measureMenuBar(wxFrame* frame) {
    frame->SetSize(400, 400);
    const int without = frame->GetClientSize().y;
    auto* menu = new wxMenu;
    menu->Append(wxID_ANY, "bar");
    auto* bar = new wxMenuBar;
    bar->Append(menu, "foo");
    frame->SetMenuBar(bar);
    frame->SetSize(400, 400);
    qzMetrics.menuBarHeight = without - frame->GetClientSize().y;
}

void deriveGaps() {
    qzMetricsRecord& m = qzMetrics;
    m.textPadding = static_cast<int>(m.unitX * 4);
    m.gap8Y = roundHalfUp(8 * m.unitY);
    m.gap8X = roundHalfUp(8 * m.unitX);
    m.gap2Y = roundHalfUp(2 * m.unitY);
    m.gap2X = roundHalfUp(2 * m.unitX);
    m.gap1Y = roundHalfUp(m.unitY);
    m.gap4X = roundHalfUp(4 * m.unitX);
    m.gap4Y = roundHalfUp(4 * m.unitY);
    m.textLabelOffset = (m.textHeight - m.labelHeight) / 2;
    m.choiceLabelOffset = (m.choiceHeight - m.labelHeight) / 2;
}

} // namespace

void qzMeasureMetrics() {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Dummy window", wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_FRAME_STYLE, "frame");
    frame->SetFont(frame->GetFont().Bold());
    measureUnits(frame);
    measureButton(frame);
    measureLabel(frame);
    measureChoice(frame);
    measureTextField(frame);
    measureToggle(frame);
    deriveGaps();
    measureMenuBar(frame);
    frame->Destroy();
    kept.extents.clear(); // measured in the sample fonts just replaced
}

int ButtonWidth(const std::string& label) {
    const int width = measureText(sampleFonts.button, label).x + qzMetrics.buttonPadding;
    return std::max(qzMetrics.buttonMinWidth, width);
}

int LabelWidth(const std::string& text) {
    return measureText(sampleFonts.label, text).x;
}

int ToggleWidth(const std::string& label) {
    return measureText(sampleFonts.toggle, label).x + qzMetrics.toggleIndicatorWidth;
}

int TextFieldWidth(int columns) {
    return columns * measureText(sampleFonts.text, "M").x + qzMetrics.textPadding;
}

int NumberFieldWidth(int columns) {
    return columns * measureText(sampleFonts.text, "0").x + qzMetrics.textPadding;
}

void qzForgetMeasuringContext() {
    forgetKeptContext();
}

void qzSetTextMeasureFont(const wxFont& font) {
    sampleFonts.text = font;
    kept.extents.clear();
}
