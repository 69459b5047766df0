/*
 * Provides text labels, separator lines and radio boxes, each created, bound and positioned by one
 * function. A radio box holds its state twice: the buttons' own values, which show what is on, and
 * selection, which decides who is told that it went off. A click passes through the box's
 * ProcessEvent, which updates both and calls the callbacks; setting QZR_STATE on a button updates
 * both silently, and qzRadioSet changes the buttons alone. The box's grid is worked out as plain
 * numbers by qzRadioLayout and then turned into a sizer.
 */
#include "qzapi_wx/src/qzwindows.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/metrics.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/strings.h"

#include <wx/sizer.h>

namespace {

long labelAlignment(std::int32_t flags) {
    // Only two bits count; with both set (6) the text is left-aligned, as with 0.
    switch (flags & 6) {
    case 2:
        return wxALIGN_CENTRE_HORIZONTAL;
    case 4:
        return wxALIGN_RIGHT;
    default:
        return wxALIGN_LEFT;
    }
}

bool isButtonUp(wxEventType type) {
    return type == wxEVT_LEFT_UP || type == wxEVT_MIDDLE_UP || type == wxEVT_RIGHT_UP;
}

qzRadioBox* radioBoxOf(qzHandle h) {
    return qzGuard(h) ? dynamic_cast<qzRadioBox*>(h) : nullptr;
}

void callValueChanged(qzCBWidget* button, qzWord state) {
    qzCallbackRecord record;
    record.word[0] = 2;
    record.word[1] = state;
    qzCallWidgetCallback(button, button->callback, &record);
}

void addRadioButtons(qzRadioBox* box, const qzRadioSpec& spec) {
    for (int i = 0; i < spec.count; ++i) {
        qzRadioItem& item = spec.items[i];
        // Only the first button carries wxRB_GROUP: it opens the group that the later ones join,
        // within which wxWidgets keeps one button on.
        auto* button = new qzwxRadioButton(box, item.label != nullptr ? item.label : "",
                                           i == 0 ? wxRB_GROUP : 0);
        qzBindWidget(button, button);
        if (item.callback != nullptr)
            button->SetXResVal(QZR_CALLBACK, reinterpret_cast<qzWord>(item.callback));
        if (item.helpText != nullptr)
            button->helpText = item.helpText;
        item.handle = button;
        box->buttons.push_back(button);
    }
    // IndexOf searches only buttonCount entries, so until this line the box finds none of its new
    // buttons.
    box->buttonCount = spec.count;
}

wxSizer* radioGridSizer(qzRadioBox* box, const qzRadioGrid& grid) {
    auto* sizer = new wxGridSizer(grid.columns, qzMetrics.gap1Y, 0);
    for (int item : grid.cells) {
        // An empty cell still needs a spacer: the sizer fills its cells in order, and without it
        // the later buttons would move up one place.
        if (item < 0)
            sizer->AddSpacer(0);
        else
            sizer->Add(box->buttons[item]);
    }
    return sizer;
}

} // namespace

qzwxStaticText::qzwxStaticText(wxWindow* parent, const std::string& text, long style)
    : wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxDefaultSize,
                   style, "staticText"),
      qzCBWidget(text) {}

void qzwxStaticText::SetXResVal(int resource, qzWord value) {
    qzCBWidget::SetXResVal(resource, value);
    if (resource == QZR_NAME)
        SetLabel(wxString::FromUTF8(name));
}

bool qzwxStaticText::ProcessEvent(wxEvent& event) {
    if (isButtonUp(event.GetEventType()) && event.GetEventObject() == this)
        qzCallWidgetCallback(this, callback, nullptr);
    return qzRouteEvent(*this, event, [this](wxEvent& e) { return wxStaticText::ProcessEvent(e); });
}

qzwxStaticLine::qzwxStaticLine(wxWindow* parent, const std::string& name, long style)
    : wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, "staticLine"),
      qzWindowWidget(name) {}

bool qzwxStaticLine::ProcessEvent(wxEvent& event) {
    return qzRouteEvent(*this, event, [this](wxEvent& e) { return wxStaticLine::ProcessEvent(e); });
}

qzwxRadioButton::qzwxRadioButton(wxWindow* parent, const std::string& label, long style)
    : wxRadioButton(parent, wxID_ANY, wxString::FromUTF8(label), wxDefaultPosition, wxDefaultSize,
                    style, wxDefaultValidator, "radioButton"),
      qzCBWidget(label) {}

void qzwxRadioButton::SetXResVal(int resource, qzWord value) {
    if (resource != QZR_STATE) {
        qzCBWidget::SetXResVal(resource, value);
        if (resource == QZR_NAME) {
            SetLabel(wxString::FromUTF8(name));
            Refresh();
        }
        return;
    }
    SetValue(value != 0);
    auto* box = dynamic_cast<qzRadioBox*>(GetParent());
    if (box == nullptr)
        return;
    // Keeps the box's selection in step. With selection 2, turning on button 0 makes it 0; turning
    // off button 1 then changes nothing; turning off button 0 makes it -1.
    const int index = box->IndexOf(this);
    if (value != 0 && box->selection != index)
        box->selection = index;
    else if (value == 0 && box->selection == index)
        box->selection = -1;
}

void qzwxRadioButton::GetXResVal(int resource, qzWord* out) {
    // For QZR_NAME out is no single qzWord but a character buffer of the caller's, which receives
    // the label.
    if (resource == QZR_STATE)
        *out = GetValue() ? 1 : 0;
    else if (resource == QZR_NAME)
        qzCopyToLabelBuffer(GetLabel().utf8_string(), reinterpret_cast<char*>(out));
    else
        qzCBWidget::GetXResVal(resource, out);
}

bool qzwxRadioButton::ProcessEvent(wxEvent& event) {
    return qzRouteEvent(*this, event,
                        [this](wxEvent& e) { return wxRadioButton::ProcessEvent(e); });
}

qzRadioBox::qzRadioBox(wxWindow* parent, const std::string& name)
    : qzwxPanel(parent, name, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE) {}

int qzRadioBox::IndexOf(const wxWindow* button) const {
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[i] == button)
            return i;
    return -1;
}

bool qzRadioBox::ProcessEvent(wxEvent& event) {
    const int clicked = event.GetEventType() == wxEVT_RADIOBUTTON
                            ? IndexOf(dynamic_cast<wxWindow*>(event.GetEventObject()))
                            : -1;
    if (clicked >= 0) {
        // The previous selection hears first, even when it is not the button visibly on.
        if (selection >= 0) {
            // With button 1 remembered and 2 clicked, 1 hears state 0 while selection is still 1,
            // then 2 hears state 1 with selection already 2. If the clicked button is the
            // remembered one, it is switched off here and on again below.
            buttons[selection]->SetValue(false);
            callValueChanged(buttons[selection], 0);
        }
        buttons[clicked]->SetValue(true);
        selection = clicked;
        callValueChanged(buttons[clicked], 1);
    }
    return qzwxPanel::ProcessEvent(event);
}

qzRadioGrid qzRadioLayout(int count, int columns, bool horizontal) {
    qzRadioGrid grid;
    if (count <= 0)
        return grid;
    const int across = columns > 0 ? columns : 1;
    // Rounds up: 5 items in 2 columns need (5 - 1) / 2 + 1 = 3 down.
    const int down = (count - 1) / across + 1;
    grid.columns = horizontal ? down : across;
    grid.rows = horizontal ? across : down;
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.columns; ++c) {
            // For those 5 items the vertical order runs down each column, so the rows read 0 3, 1
            // 4, and 2 with an empty cell. Horizontal gives 3 columns and 2 rows filled across: 0
            // 1 2, then 3 4 and an empty cell.
            const int item = horizontal ? r * grid.columns + c : c * grid.rows + r;
            grid.cells.push_back(item < count ? item : -1);
        }
    }
    return grid;
}

qzHandle qzCreateLabel(qzHandle parent, const char* text, const qzPosition* position, qzWord,
                       qzWord) {
    if (!qzGuard(parent) || position == nullptr)
        return nullptr;
    // wxST_NO_AUTORESIZE stops the label from resizing itself when QZR_NAME gives it a new text.
    const long style =
        labelAlignment(position->flags) | wxFULL_REPAINT_ON_RESIZE | wxST_NO_AUTORESIZE;
    auto* label = new qzwxStaticText(parent->window, text != nullptr ? text : "", style);
    qzBindWidget(label, label);
    qzApplyPosition(label, *position);
    return label;
}

qzHandle qzCreateSeparator(qzHandle parent, const char* name, const qzPosition* position) {
    if (!qzGuard(parent) || position == nullptr)
        return nullptr;
    const long style = (position->flags & QZ_HORIZONTAL) ? wxLI_HORIZONTAL : wxLI_VERTICAL;
    auto* line = new qzwxStaticLine(parent->window, name != nullptr ? name : "", style);
    qzBindWidget(line, line);
    qzApplyPosition(line, *position);
    return line;
}

qzHandle qzCreateRadioBox(qzHandle parent, const char* label, const qzPosition* position, qzWord,
                          qzRadioSpec* spec) {
    if (!qzGuard(parent) || position == nullptr || spec == nullptr || spec->count <= 0)
        return nullptr;
    const qzRadioGrid grid =
        qzRadioLayout(spec->count, spec->columns, (position->flags & QZ_HORIZONTAL) != 0);
    auto* box = new qzRadioBox(parent->window, label != nullptr ? label : "");
    qzBindWidget(box, box);
    qzApplyPosition(box, *position);
    // The buttons must exist before the state is set and the sizer is built, as both reach them by
    // index.
    addRadioButtons(box, *spec);
    // Goes through QZR_STATE rather than SetValue so that the box's selection follows, still
    // without a callback.
    if (spec->selected >= 0 && spec->selected < spec->count)
        box->buttons[spec->selected]->SetXResVal(QZR_STATE, 1);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(radioGridSizer(box, grid), 1, wxEXPAND | wxALL, 4);
    box->SetSizer(outer);
    box->SetAutoLayout(true);
    box->Layout();
    return box;
}

int qzRadioGet(qzHandle box) {
    qzRadioBox* radio = radioBoxOf(box);
    if (radio == nullptr)
        return -1;
    // Asks the buttons and not selection, so a button turned on by qzRadioSet is found too.
    for (int i = 0; i < radio->buttonCount; ++i)
        if (radio->buttons[i]->GetValue())
            return i;
    return -1;
}

void qzRadioSet(qzHandle box, int index) {
    qzRadioBox* radio = radioBoxOf(box);
    // After a click on 0 and a call with 2, selection is still 0, so a click on 1 sends the off
    // call to button 0.
    if (radio != nullptr && index >= 0 && index < radio->buttonCount)
        radio->buttons[index]->SetValue(true);
}
