/*
 * Creates form dialogs and routes their events. qzCreateDialog builds the window, binds it as its
 * own widget and gives it a form sizer. Events pass through ProcessEvent, which hands all but
 * close events to qzRouteEvent.
 */
#include "qzapi_wx/src/dialogwindow.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/sizer.h"

qzwxDialog::qzwxDialog(wxWindow* parent, const std::string& title, const wxSize& size, bool isModal)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxTAB_TRAVERSAL, "dialog"),
      qzWindowWidget(title), modal(isModal) {}

bool qzwxDialog::ProcessEvent(wxEvent& event) {
    // Closing only ends or hides a dialog; its destroy callback waits for the destruction.
    if (event.GetEventType() == wxEVT_CLOSE_WINDOW)
        return wxDialog::ProcessEvent(event);
    // The lambda names wxDialog's version, since a plain ProcessEvent call would come back to this
    // override and recurse.
    return qzRouteEvent(*this, event, [this](wxEvent& e) { return wxDialog::ProcessEvent(e); });
}

qzHandle qzCreateDialog(qzHandle parent, const char* title, int width, int height, bool modal) {
    if (!qzToolkitActive())
        return nullptr;
    auto* dialog = new qzwxDialog(parent != nullptr ? parent->window : nullptr,
                                  title != nullptr ? title : "", wxSize(width, height), modal);
    qzBindWidget(dialog, dialog);
    dialog->SetSizer(new qzwxSizer(100));
    return dialog;
}
