#include "qzapi_wx/src/list_focus.h"

#include <wx/listbox.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>

namespace {

// Whether the tree view is taking the focus now; one per list, freed with its tree view.
struct FocusGuard {
    bool focusing = false;
};

void beforeFocus(GtkWidget*, gpointer guard) {
    static_cast<FocusGuard*>(guard)->focusing = true;
}

void afterFocus(GtkWidget*, gpointer guard) {
    static_cast<FocusGuard*>(guard)->focusing = false;
}

gboolean allowSelection(GtkTreeSelection*, GtkTreeModel*, GtkTreePath*, gboolean, gpointer guard) {
    return !static_cast<FocusGuard*>(guard)->focusing;
}

void freeGuard(gpointer guard) {
    delete static_cast<FocusGuard*>(guard);
}

} // namespace

void qzKeepSelectionOnFocus(wxListBox* list) {
    GtkTreeView* view = list != nullptr ? list->m_treeview : nullptr;
    if (view == nullptr)
        return;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    if (gtk_tree_selection_get_select_function(selection) != nullptr)
        return; // somebody else decides already: leave it to them
    auto* guard = new FocusGuard;
    gtk_tree_selection_set_select_function(selection, allowSelection, guard, freeGuard);
    g_signal_connect(view, "grab-focus", G_CALLBACK(beforeFocus), guard);
    g_signal_connect_after(view, "grab-focus", G_CALLBACK(afterFocus), guard);
}

#else

void qzKeepSelectionOnFocus(wxListBox*) {}

#endif
