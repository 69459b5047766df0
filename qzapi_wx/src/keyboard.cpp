/*
 * Recognizes the close keys and finds where keyboard focus starts in a window. The search walks
 * the children depth first and stops at the first childless control that is shown, enabled and
 * accepts focus from the keyboard.
 */
#include "qzapi_wx/src/keyboard.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/widget.h"

#include <wx/event.h>
#include <wx/notebook.h>
#include <wx/window.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace {

bool takesKeyboardFocus(const wxWindow* w) {
    return w->GetChildren().empty() && w->IsShown() && w->IsEnabled() &&
           w->AcceptsFocusFromKeyboard();
}

// The first control in tab order under w, going into the current page of a notebook only.
wxWindow* firstControl(wxWindow* w) {
    // A notebook with no current page gives null, and the caller's loop then goes on to the next
    // sibling.
    if (auto* notebook = dynamic_cast<wxNotebook*>(w))
        return notebook->GetCurrentPage() != nullptr ? firstControl(notebook->GetCurrentPage())
                                                     : nullptr;
    if (takesKeyboardFocus(w))
        return w;
    for (wxWindow* child : w->GetChildren()) {
        // Dialogs and frames owned by w are among its children too, but keep a focus of their own;
        // a hidden child rules out everything inside it.
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        if (wxWindow* found = firstControl(child))
            return found;
    }
    return nullptr;
}

void showFocus(wxWindow* top) {
#ifdef __WXGTK3__
    if (GtkWidget* native = top->GetHandle(); native != nullptr && GTK_IS_WINDOW(native))
        gtk_window_set_focus_visible(GTK_WINDOW(native), TRUE);
#else
    (void)top;
#endif
}

} // namespace

bool qzIsCloseKey(const wxKeyEvent& key) {
    const int code = key.GetKeyCode();
    return key.GetModifiers() == wxMOD_CONTROL && (code == 'Q' || code == 'W');
}

void qzFocusFirstControl(qzHandle top) {
    if (!qzGuard(top) || top->window == nullptr)
        return;
    if (wxWindow* first = firstControl(top->window)) {
        first->SetFocus();
        showFocus(top->window);
    }
}
