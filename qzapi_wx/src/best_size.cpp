#include "qzapi_wx/src/best_size.h"

#include <wx/control.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <algorithm>

namespace {

// The natural height a native control asks for; 0 where there is none to ask (a hidden
// widget asks for nothing, a panel is wx's own).
int nativeHeight(const wxWindow* window) {
#ifdef __WXGTK__
    GtkWidget* widget = dynamic_cast<const wxControl*>(window) ? window->GetHandle() : nullptr;
    if (widget == nullptr || !gtk_widget_get_visible(widget))
        return 0;
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(widget, &minimum, &natural);
    return std::max(minimum, natural);
#else
    (void)window;
    return 0;
#endif
}

} // namespace

wxSize qzBestSize(const wxWindow* window) {
    wxSize size = window->GetEffectiveMinSize();
    if (window->GetMinSize().y == wxDefaultCoord)
        size.y = std::max(size.y, nativeHeight(window));
    return size;
}
