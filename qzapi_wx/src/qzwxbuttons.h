// Push and toggle buttons, check boxes (both kind "check") and one-line text fields ("text").
#pragma once

#include "qzapi_wx/src/options.h"
#include "qzapi_wx/src/widget.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <memory>

// Position flags of the button and text field variants.
enum : std::int32_t {
    QZ_TOGGLE_BUTTON = 0x100,
    QZ_STOCK_BITMAP = 0x40,
    QZ_ARROW_BUTTON = 0x800,
    QZ_READ_ONLY = 0x800, // text fields
    QZ_MULTI_LINE = 0x8,  // text fields
};

// Text field resources beyond the common ones.
enum : int {
    QZR_INSERT_POSITION = 2,
    QZR_SHOW_INSERT = 3,
    QZR_LOSING_FOCUS_CALLBACK = 16,
    QZR_MODIFY_VERIFY_CALLBACK = 25,
    QZR_MOTION_VERIFY_CALLBACK = 26,
    QZR_READ_ONLY = 27,
    QZR_VALUE = 34,
};

// Reasons of the text field's callbacks. Verify records: word 2 the go-ahead (clear it to
// refuse), 3 the insertion point, 4 the new one, 5 and 6 the replaced range, 7 the text to
// insert (modify-verify only). Losing focus: word 2 the go-ahead.
constexpr qzWord qzReasonActivate = 2, qzReasonLosingFocus = 19, qzReasonModifyVerify = 20,
                 qzReasonMotionVerify = 21;

class qzDelayedPainter;

// Push mode: every press calls the main callback once (empty record) and the button springs
// back. Toggle mode keeps its state and reports it as (2, state). After every paint a delayed
// painter draws the face (buttonface.h); bitmap variants also give their bitmaps to the native
// button, for ports that send native buttons no paint events.
class qzwxToggleButton : public wxToggleButton, public qzCBWidget {
  public:
    qzwxToggleButton(wxWindow* parent, const std::string& label, bool toggle, long style = 0);
    ~qzwxToggleButton() override;
    void SetXResVal(int resource, qzWord value) override;
    void GetXResVal(int resource, qzWord* out) override;
    bool ProcessEvent(wxEvent& event) override;
    // second (invalid: none) is shown while the button is disabled.
    void SetBitmaps(const wxBitmap& normal, const wxBitmap& second);

    bool restoreValue = false;
    bool toggleMode = false;
    bool redrawAfterPaint = true;
    wxBitmap bitmap, secondBitmap;
    std::unique_ptr<qzDelayedPainter> pendingPainter;
    wxBitmap paintedFace; // the face the last painter drew, kept for reading back
};

// A click calls the main callback with (2, new value). QZR_STATE sets it without a callback.
class qzwxCheckBox : public wxCheckBox, public qzCBWidget {
  public:
    qzwxCheckBox(wxWindow* parent, const std::string& label);
    ~qzwxCheckBox() override { qzReleaseWidget(this); }
    void SetXResVal(int resource, qzWord value) override;
    void GetXResVal(int resource, qzWord* out) override;
    bool ProcessEvent(wxEvent& event) override;
};

class qzwxTextCtrl : public wxTextCtrl, public qzCBWidget {
  public:
    qzwxTextCtrl(wxWindow* parent, const std::string& name, const wxString& text, long style);
    ~qzwxTextCtrl() override { qzReleaseWidget(this); }
    void SetXResVal(int resource, qzWord value) override;
    void GetXResVal(int resource, qzWord* out) override;
    bool ProcessEvent(wxEvent& event) override;

    qzCallbackPair losingFocusCallback, modifyVerifyCallback, motionVerifyCallback;
    bool showInsertionPoint = true;

  private:
    bool KeyGoesAhead(wxKeyEvent& key);
    bool FocusLossGoesAhead();
};

// What a text field starts with; maxLength 0: no limit.
struct qzTextSpec {
    const char* text = nullptr;
    int maxLength = 0;
    int readOnly = 0;
};

// The bitmap specification of qzCreateButton: word 0 a bitmap (const wxBitmap*) for a bitmap
// button, word 1 the bitmap it shows while disabled (0: the first one), or qzBoldTextButton.
struct qzBitmapSpec {
    qzWord bitmap = 0;
    qzWord second = 0;
};
constexpr qzWord qzBoldTextButton = -1; // a bold label in place of the button

// By bitmapSpec and position->flags, the first that applies: a bold label (qzBoldTextButton),
// a bitmap button, an arrow button (QZ_ARROW_BUTTON; arrows.h tells the direction bits), a
// button with the stock bitmap of that direction (QZ_STOCK_BITMAP), else a labelled button.
// QZ_TOGGLE_BUTTON makes any button a toggle button.
qzHandle qzCreateButton(qzHandle parent, const char* text, const qzPosition* position,
                        const qzCallbackPair* callback, const qzOptions* extra,
                        const qzBitmapSpec* bitmapSpec = nullptr);
qzHandle qzCreateCheckBox(qzHandle parent, const char* label, const qzPosition* position,
                          const qzCallbackPair* callback, const qzOptions* extra);
// Enter reaches the main callback (reason 2) only when callback is given.
qzHandle qzCreateTextField(qzHandle parent, const char* name, const qzPosition* position,
                           const qzCallbackPair* callback, const qzOptions* extra,
                           const qzTextSpec* textSpec);

// A new copy of a text field's text, "" when empty; null when the toolkit is suspended, the
// application is closing or w is not a text field. Released with qzFree.
char* qzGetText(qzHandle w);
void qzSetText(qzHandle w, const char* text);
