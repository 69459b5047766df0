/*
 * Implements push and toggle buttons, check boxes and text fields as wxWidgets controls that are
 * set and read by resource number and call the caller's callbacks. The creation functions ask
 * mayCreate, build the control, and leave binding, position, callback and options to
 * finishCreation; a bold label in place of a button takes its own path. Afterwards events drive
 * the work: a click or Enter is first routed to the handlers and then runs the main callback. A
 * text field also asks its verify callbacks beforehand, and one that clears word 2 of the record
 * stops the key or the focus change.
 */
#include "qzapi_wx/src/qzwxbuttons.h"

#include "qzapi_wx/src/accessible.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/arrows.h"
#include "qzapi_wx/src/buttonface.h"
#include "qzapi_wx/src/metrics.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/qzwindows.h"
#include "qzapi_wx/src/strings.h"

#include <wx/app.h>
#include <wx/artprov.h>

#include <utility>

namespace {

template <class Widget>
Widget* finishCreation(Widget* w, const qzPosition& position, const qzCallbackPair* callback,
                       const qzOptions* extra) {
    // The options come last, on a widget that is already bound, placed and given its callback.
    qzBindWidget(w, w);
    qzApplyPosition(w, position);
    if (callback != nullptr)
        w->SetXResVal(QZR_CALLBACK, reinterpret_cast<qzWord>(callback));
    qzApplyOptions(w, extra);
    return w;
}

long textStyle(std::int32_t flags, bool enter, const qzTextSpec* spec) {
    long style = 0;
    if ((flags & 6) == 2)
        style |= wxTE_CENTRE;
    else if ((flags & 6) == 4)
        style |= wxTE_RIGHT;
    // Without this style wxWidgets sends no wxEVT_TEXT_ENTER, and Enter would not reach the main
    // callback.
    if (enter)
        style |= wxTE_PROCESS_ENTER;
    if ((flags & QZ_READ_ONLY) || (spec != nullptr && spec->readOnly != 0))
        style |= wxTE_READONLY;
    if (flags & QZ_MULTI_LINE)
        style |= wxTE_MULTILINE;
    return style;
}

// The character a key inserts: keypad keys as the characters they show; none for editing keys.
wxString insertedText(const wxKeyEvent& key) {
    const int code = key.GetKeyCode();
    // The keypad digit codes are consecutive, so WXK_NUMPAD5 gives '0' + 5, the character 5.
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
        return wxString(wxUniChar('0' + (code - WXK_NUMPAD0)));
    switch (code) {
    case WXK_NUMPAD_ADD:
        return "+";
    case WXK_NUMPAD_SUBTRACT:
        return "-";
    case WXK_NUMPAD_MULTIPLY:
        return "*";
    case WXK_NUMPAD_DIVIDE:
        return "/";
    case WXK_NUMPAD_DECIMAL:
        return ".";
    // Delete is code 127, which the closing test for 32 and above would let through, so the
    // editing keys are sorted out here.
    case WXK_BACK:
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_ESCAPE:
    case WXK_DELETE:
        return "";
    default:
        break;
    }
    const wxChar c = key.GetUnicodeKey();
    // Keys without a character, such as the arrows, give 0 here and so an empty string.
    return c >= 32 ? wxString(c) : wxString();
}

bool movesBack(int code) {
    return code == WXK_BACK || code == WXK_LEFT || code == WXK_UP;
}

qzwxTextCtrl* textOf(qzHandle h) {
    return qzGuard(h) ? dynamic_cast<qzwxTextCtrl*>(h) : nullptr;
}

// The stock bitmap of a direction, at the arrows' size.
wxBitmap stockBitmap(qzArrow arrow) {
    // Indexed by the numeric value of qzArrow, so the order must match that enumeration.
    static const wxArtID ids[] = {wxART_GO_UP, wxART_GO_DOWN, wxART_GO_BACK, wxART_GO_FORWARD};
    return wxArtProvider::GetBitmap(ids[static_cast<int>(arrow)], wxART_BUTTON, wxSize(16, 16));
}

// The normal and the second bitmap of a button variant; none for a labelled button.
std::pair<wxBitmap, wxBitmap> buttonBitmaps(const qzBitmapSpec* spec, std::int32_t flags) {
    // The caller's own bitmap wins over the flags, and an arrow over a stock bitmap. Both fields
    // hold addresses of wxBitmap objects; the marker qzBoldTextButton in second has to be dealt
    // with earlier, as qzCreateButton does, or it would be read as an address.
    if (spec != nullptr && spec->bitmap != 0)
        return {*reinterpret_cast<const wxBitmap*>(spec->bitmap),
                spec->second != 0 ? *reinterpret_cast<const wxBitmap*>(spec->second) : wxBitmap()};
    if (flags & QZ_ARROW_BUTTON)
        return {qzArrowBitmap(qzArrowOf(flags)), wxBitmap()};
    if (flags & QZ_STOCK_BITMAP)
        return {stockBitmap(qzArrowOf(flags)), wxBitmap()};
    return {};
}

// The bold label some callers ask for in place of a button; its callback runs on a click.
qzHandle boldText(qzHandle parent, const char* text, const qzPosition& position,
                  const qzCallbackPair* callback, const qzOptions* extra) {
    qzHandle label = qzCreateLabel(parent, text, &position);
    // The cast relies on qzCreateLabel making a qzwxStaticText, and on mayCreate having ruled out
    // its null result.
    auto* widget = static_cast<qzwxStaticText*>(label);
    widget->SetFont(widget->GetFont().Bold());
    if (callback != nullptr)
        widget->SetXResVal(QZR_CALLBACK, reinterpret_cast<qzWord>(callback));
    qzApplyOptions(widget, extra);
    // The bold font can need more room, so the parent is laid out again.
    parent->window->Layout();
    return label;
}

// Creation needs a parent and a record, and makes nothing while the application closes.
bool mayCreate(qzHandle parent, const qzPosition* position) {
    return qzGuard(parent) && position != nullptr && !qzApplicationClosing();
}

} // namespace

qzwxToggleButton::qzwxToggleButton(wxWindow* parent, const std::string& label, bool toggle,
                                   long style)
    : wxToggleButton(parent, wxID_ANY, wxString::FromUTF8(label), wxDefaultPosition, wxDefaultSize,
                     style, wxDefaultValidator, "check"),
      qzCBWidget(label), toggleMode(toggle) {
    // A push button springs back after every press: it is no toggle to a screen reader.
    if (!toggle)
        qzMarkPushButton(this);
}

qzwxToggleButton::~qzwxToggleButton() {
    qzReleaseWidget(this);
}

void qzwxToggleButton::SetBitmaps(const wxBitmap& normal, const wxBitmap& second) {
    bitmap = normal;
    secondBitmap = second;
    SetBitmap(normal);
    if (second.IsOk())
        SetBitmapDisabled(second);
}

void qzwxToggleButton::SetXResVal(int resource, qzWord value) {
    qzCBWidget::SetXResVal(resource, value);
    if (resource == QZR_NAME)
        SetLabel(wxString::FromUTF8(name));
}

void qzwxToggleButton::GetXResVal(int resource, qzWord* out) {
    if (resource == QZR_STATE)
        *out = GetValue() ? 1 : 0;
    else
        qzCBWidget::GetXResVal(resource, out);
}

bool qzwxToggleButton::ProcessEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_PAINT && event.GetEventObject() == this) {
        const bool processed = qzRouteEvent(
            *this, event, [this](wxEvent& e) { return wxToggleButton::ProcessEvent(e); });
        // A painter still pending has been overtaken by this paint.
        if (redrawAfterPaint) {
            pendingPainter = std::make_unique<qzDelayedPainter>(this);
            pendingPainter->StartOnce(1);
        }
        return processed;
    }
    if (event.GetEventType() != wxEVT_TOGGLEBUTTON || event.GetEventObject() != this)
        return qzRouteEvent(*this, event,
                            [this](wxEvent& e) { return wxToggleButton::ProcessEvent(e); });
    // Handlers run before the callback, and their result is dropped: a click on the button itself
    // counts as handled.
    qzRouteEvent(*this, event, [this](wxEvent& e) { return wxToggleButton::ProcessEvent(e); });
    qzCallbackRecord record;
    if (!toggleMode) {
        // The native control has already flipped, so a push button is set back to restoreValue
        // before its callback runs. Only toggle mode fills in the reason and the new state.
        SetValue(restoreValue);
    } else {
        record.word[0] = qzReasonActivate;
        record.word[1] = GetValue() ? 1 : 0;
    }
    Refresh();
    qzCallWidgetCallback(this, callback, &record);
    return true;
}

qzwxCheckBox::qzwxCheckBox(wxWindow* parent, const std::string& label)
    : wxCheckBox(parent, wxID_ANY, wxString::FromUTF8(label), wxDefaultPosition, wxDefaultSize, 0,
                 wxDefaultValidator, "check"),
      qzCBWidget(label) {}

void qzwxCheckBox::SetXResVal(int resource, qzWord value) {
    // SetValue sends no event, so setting the state from code does not run the callback.
    if (resource == QZR_STATE) {
        SetValue(value != 0);
        return;
    }
    qzCBWidget::SetXResVal(resource, value);
    if (resource == QZR_NAME) {
        SetLabel(wxString::FromUTF8(name));
        Refresh();
    }
}

void qzwxCheckBox::GetXResVal(int resource, qzWord* out) {
    // For QZR_NAME out points to a character buffer, not to a single qzWord.
    if (resource == QZR_STATE)
        *out = GetValue() ? 1 : 0;
    else if (resource == QZR_NAME)
        qzCopyToLabelBuffer(GetLabel().utf8_string(), reinterpret_cast<char*>(out));
    else
        qzCBWidget::GetXResVal(resource, out);
}

bool qzwxCheckBox::ProcessEvent(wxEvent& event) {
    // Noted before routing, while the state is read after it, so the record shows the value the
    // handlers left.
    const bool click = event.GetEventType() == wxEVT_CHECKBOX && event.GetEventObject() == this;
    const bool handled =
        qzRouteEvent(*this, event, [this](wxEvent& e) { return wxCheckBox::ProcessEvent(e); });
    if (!click)
        return handled;
    qzCallbackRecord record;
    record.word[0] = qzReasonActivate;
    record.word[1] = GetValue() ? 1 : 0;
    qzCallWidgetCallback(this, callback, &record);
    return true;
}

qzwxTextCtrl::qzwxTextCtrl(wxWindow* parent, const std::string& name, const wxString& text,
                           long style)
    : wxTextCtrl(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style,
                 wxDefaultValidator, "text"),
      qzCBWidget(name) {}

void qzwxTextCtrl::SetXResVal(int resource, qzWord value) {
    switch (resource) {
    case QZR_INSERT_POSITION:
        SetInsertionPoint(static_cast<long>(value));
        // ShowPosition runs only while showInsertionPoint is on; turning it on later does not call
        // it for a position set earlier.
        if (showInsertionPoint)
            ShowPosition(static_cast<long>(value));
        break;
    case QZR_SHOW_INSERT:
        showInsertionPoint = value != 0;
        break;
    case QZR_LOSING_FOCUS_CALLBACK:
        losingFocusCallback = qzCopyCallbackPair(value);
        break;
    case QZR_MODIFY_VERIFY_CALLBACK:
        modifyVerifyCallback = qzCopyCallbackPair(value);
        break;
    case QZR_MOTION_VERIFY_CALLBACK:
        motionVerifyCallback = qzCopyCallbackPair(value);
        break;
    case QZR_READ_ONLY:
        SetEditable(value == 0);
        break;
    case QZR_VALUE:
        // ChangeValue, unlike SetValue, sends no text event.
        ChangeValue(qzFromUtf8(reinterpret_cast<const char*>(value)));
        break;
    default:
        qzCBWidget::SetXResVal(resource, value);
    }
}

void qzwxTextCtrl::GetXResVal(int resource, qzWord* out) {
    switch (resource) {
    case QZR_INSERT_POSITION:
        *out = GetInsertionPoint();
        break;
    case QZR_SHOW_INSERT:
        *out = showInsertionPoint ? 1 : 0;
        break;
    // The three callback resources hand out the address of the field's own pair: it shows later
    // changes and ends with the widget.
    case QZR_LOSING_FOCUS_CALLBACK:
        *out = reinterpret_cast<qzWord>(&losingFocusCallback);
        break;
    case QZR_MODIFY_VERIFY_CALLBACK:
        *out = reinterpret_cast<qzWord>(&modifyVerifyCallback);
        break;
    case QZR_MOTION_VERIFY_CALLBACK:
        *out = reinterpret_cast<qzWord>(&motionVerifyCallback);
        break;
    // Hands out a copy made by qzCopyString, so later edits do not alter what the caller got.
    case QZR_VALUE:
        *out = reinterpret_cast<qzWord>(qzCopyString(GetValue().utf8_string()));
        break;
    default:
        qzCBWidget::GetXResVal(resource, out);
    }
}

// Asks the motion callback and then the modify callback before a key takes effect. Word 2 goes in
// as 1, and a callback refuses by setting it to 0; if the motion callback refuses, the modify
// callback is not asked.
bool qzwxTextCtrl::KeyGoesAhead(wxKeyEvent& key) {
    const long current = GetInsertionPoint();
    const int code = key.GetKeyCode();
    // A forecast of one step, not the real move: at position 5 Backspace, Left and Up give 4, any
    // other key gives 6.
    const long next = movesBack(code) ? current - 1 : current + 1;
    if (motionVerifyCallback.function != nullptr) {
        qzCallbackRecord record;
        record.word[0] = qzReasonMotionVerify;
        record.word[2] = 1;
        record.word[3] = current;
        record.word[4] = next;
        qzCallWidgetCallback(this, motionVerifyCallback, &record);
        if (record.word[2] == 0)
            return false;
    }
    if (modifyVerifyCallback.function != nullptr) {
        // Word 7 points into this string, so it must live through the call, and the callback must
        // not keep the pointer.
        const std::string text = insertedText(key).utf8_string();
        qzCallbackRecord record;
        record.word[0] = qzReasonModifyVerify;
        record.word[2] = 1;
        record.word[3] = current;
        record.word[4] = next;
        // Words 5 and 6 bound the text to be replaced: at position 5 Backspace gives 4 to 5, a
        // letter the empty range 5 to 5.
        record.word[5] = code == WXK_BACK ? current - 1 : current;
        record.word[6] = current;
        record.word[7] = reinterpret_cast<qzWord>(text.c_str());
        qzCallWidgetCallback(this, modifyVerifyCallback, &record);
        if (record.word[2] == 0)
            return false;
    }
    return true;
}

bool qzwxTextCtrl::FocusLossGoesAhead() {
    // While windows wait in wxPendingDelete the callback is not asked and the focus loss goes
    // ahead.
    if (losingFocusCallback.function == nullptr || !wxPendingDelete.IsEmpty())
        return true;
    qzCallbackRecord record;
    record.word[0] = qzReasonLosingFocus;
    record.word[2] = 1;
    qzCallWidgetCallback(this, losingFocusCallback, &record);
    return record.word[2] != 0;
}

bool qzwxTextCtrl::ProcessEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    const bool mine = event.GetEventObject() == this;
    // Returning true without routing the event keeps it from the native control, so a refused key
    // inserts nothing.
    if (mine && type == wxEVT_CHAR && !KeyGoesAhead(static_cast<wxKeyEvent&>(event)))
        return true;
    if (mine && type == wxEVT_KILL_FOCUS && !FocusLossGoesAhead())
        return true;
    const bool handled =
        qzRouteEvent(*this, event, [this](wxEvent& e) { return wxTextCtrl::ProcessEvent(e); });
    if (!mine || type != wxEVT_TEXT_ENTER)
        return handled;
    qzCallbackRecord record;
    record.word[0] = qzReasonActivate;
    qzCallWidgetCallback(this, callback, &record);
    return true;
}

qzHandle qzCreateButton(qzHandle parent, const char* text, const qzPosition* position,
                        const qzCallbackPair* callback, const qzOptions* extra,
                        const qzBitmapSpec* bitmapSpec) {
    if (!mayCreate(parent, position))
        return nullptr;
    // This test must precede buttonBitmaps, since here second is a marker and not the address of a
    // bitmap.
    if (bitmapSpec != nullptr && bitmapSpec->second == qzBoldTextButton)
        return boldText(parent, text, *position, callback, extra);
    const std::int32_t flags = position->flags;
    const auto [normal, second] = buttonBitmaps(bitmapSpec, flags);
    // A bitmap button shows no text; its label stays its name.
    auto* button =
        new qzwxToggleButton(parent->window, text != nullptr ? text : "",
                             (flags & QZ_TOGGLE_BUTTON) != 0, normal.IsOk() ? wxBU_NOTEXT : 0);
    if (normal.IsOk())
        button->SetBitmaps(normal, second);
    return finishCreation(button, *position, callback, extra);
}

qzHandle qzCreateCheckBox(qzHandle parent, const char* label, const qzPosition* position,
                          const qzCallbackPair* callback, const qzOptions* extra) {
    if (!mayCreate(parent, position))
        return nullptr;
    auto* box = new qzwxCheckBox(parent->window, label != nullptr ? label : "");
    return finishCreation(box, *position, callback, extra);
}

qzHandle qzCreateTextField(qzHandle parent, const char* name, const qzPosition* position,
                           const qzCallbackPair* callback, const qzOptions* extra,
                           const qzTextSpec* textSpec) {
    if (!mayCreate(parent, position))
        return nullptr;
    // Decided at creation: a callback set later through QZR_CALLBACK does not turn on
    // wxTE_PROCESS_ENTER.
    const bool enter = callback != nullptr && callback->function != nullptr;
    const wxString text = qzFromUtf8(textSpec != nullptr ? textSpec->text : nullptr);
    auto* field = new qzwxTextCtrl(parent->window, name != nullptr ? name : "", text,
                                   textStyle(position->flags, enter, textSpec));
    // A maxLength of 0 or less sets no limit.
    if (textSpec != nullptr && textSpec->maxLength > 0)
        field->SetMaxLength(static_cast<unsigned long>(textSpec->maxLength));
    finishCreation(field, *position, callback, extra);
    qzSetTextMeasureFont(field->GetFont());
    return field;
}

char* qzGetText(qzHandle w) {
    // Null comes back while the application closes and for a handle that is not a text field;
    // otherwise the caller gets a copy of the text.
    qzwxTextCtrl* field = qzApplicationClosing() ? nullptr : textOf(w);
    return field != nullptr ? qzCopyString(field->GetValue().utf8_string()) : nullptr;
}

void qzSetText(qzHandle w, const char* text) {
    // Runs neither the verify callbacks nor the main one, as those answer to key, focus and Enter
    // events.
    if (qzwxTextCtrl* field = textOf(w))
        field->ChangeValue(qzFromUtf8(text));
}
