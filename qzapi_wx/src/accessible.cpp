#include "qzapi_wx/src/accessible.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/widget.h"

#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <string>

#ifdef __WXGTK3__
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

namespace {

std::string trimmed(const std::string& text) {
    const size_t b = text.find_first_not_of(" \t\n");
    if (b == std::string::npos)
        return "";
    return text.substr(b, text.find_last_not_of(" \t\n") - b + 1);
}

// The window of a widget that takes the focus: a list inside its proxy panel, an option menu's
// choice inside its container, else the widget's own window.
wxWindow* focusWindow(wxWindow* w) {
    if (dynamic_cast<wxPanel*>(w) == nullptr)
        return w;
    for (wxWindow* child : w->GetChildren())
        if (dynamic_cast<wxStaticText*>(child) == nullptr)
            return focusWindow(child);
    return w;
}

GtkWidget* nativeOf(wxWindow* w) {
    if (w == nullptr)
        return nullptr;
    if (auto* list = dynamic_cast<wxListBox*>(w))
        return GTK_WIDGET(list->m_treeview);
    return w->GetHandle();
}

AtkObject* accessibleOf(qzHandle h) {
    if (!qzGuard(h) || h->window == nullptr)
        return nullptr;
    GtkWidget* native = nativeOf(focusWindow(h->window));
    return native != nullptr ? gtk_widget_get_accessible(native) : nullptr;
}

GtkLabel* nativeLabel(qzHandle label) {
    if (!qzGuard(label) || label->window == nullptr)
        return nullptr;
    GtkWidget* native = label->window->GetHandle();
    return native != nullptr && GTK_IS_LABEL(native) ? GTK_LABEL(native) : nullptr;
}

std::string labelText(qzHandle label) {
    return trimmed(label->window->GetLabel().utf8_string());
}

// Drops every target of the relation from a's set, and the reciprocal relation of each target.
void dropRelation(AtkObject* a, AtkRelationType type, AtkRelationType reciprocal) {
    AtkRelationSet* set = atk_object_ref_relation_set(a);
    AtkRelation* relation =
        set != nullptr ? atk_relation_set_get_relation_by_type(set, type) : nullptr;
    GPtrArray* targets = relation != nullptr ? atk_relation_get_target(relation) : nullptr;
    while (targets != nullptr && targets->len > 0) {
        auto* target = static_cast<AtkObject*>(g_ptr_array_index(targets, 0));
        g_object_ref(target);
        atk_object_remove_relationship(a, type, target);
        atk_object_remove_relationship(target, reciprocal, a);
        g_object_unref(target);
    }
    if (set != nullptr)
        g_object_unref(set);
}

// The relation both ways: a is `type` to target, target `reciprocal` to a.
void relate(AtkObject* a, AtkRelationType type, AtkObject* target, AtkRelationType reciprocal) {
    atk_object_add_relationship(a, type, target);
    atk_object_add_relationship(target, reciprocal, a);
}

const char kKeptTarget[] = "qz-label-target";

// wx points each label at the next control in tab order whenever it orders the tabs again
// (GTK then relates the label to it); the label keeps the target given here instead.
void keepTarget(GObject* label, GParamSpec*, gpointer) {
    auto* kept = static_cast<GtkWidget*>(g_object_get_data(label, kKeptTarget));
    if (gtk_label_get_mnemonic_widget(GTK_LABEL(label)) != kept)
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), kept);
}

// The widget the label names (none: it names nothing), kept so.
void pointLabel(GtkLabel* label, GtkWidget* target) {
    if (g_object_get_data(G_OBJECT(label), kKeptTarget) == nullptr &&
        g_signal_handler_find(label, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                              reinterpret_cast<gpointer>(keepTarget), nullptr) == 0)
        g_signal_connect(label, "notify::mnemonic-widget", G_CALLBACK(keepTarget), nullptr);
    g_object_set_data(G_OBJECT(label), kKeptTarget, target);
    keepTarget(G_OBJECT(label), nullptr, nullptr);
}

// Whether the keyboard focus is on the widget or inside it.
bool holdsFocus(GtkWidget* widget) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    return focus != nullptr && gtk_widget_has_focus(focus) &&
           (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

AtkStateSet* (*comboStates)(AtkObject*) = nullptr;

// A combo box's states, with "focused" while its inner button has the focus.
AtkStateSet* comboStatesWithFocus(AtkObject* a) {
    AtkStateSet* set = comboStates(a);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(a));
    if (widget != nullptr && holdsFocus(widget))
        atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    return set;
}

// A widget inside a combo box (its button) took or lost the focus: the combo box reports it.
gboolean reportComboFocus(GSignalInvocationHint*, guint, const GValue* values, gpointer in) {
    auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
    GtkWidget* combo = gtk_widget_get_ancestor(widget, GTK_TYPE_COMBO_BOX);
    if (combo != nullptr && combo != widget)
        atk_object_notify_state_change(gtk_widget_get_accessible(combo), ATK_STATE_FOCUSED,
                                       GPOINTER_TO_INT(in));
    return TRUE;
}

// A message box shown gets its title as its name, which GTK gives its kind ("Information").
gboolean nameMessageBox(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    auto* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!GTK_IS_MESSAGE_DIALOG(object))
        return TRUE;
    const gchar* title = gtk_window_get_title(GTK_WINDOW(object));
    if (title != nullptr && *title != '\0')
        atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(object)), title);
    return TRUE;
}

void hookWidgetSignal(const char* signal, GSignalEmissionHook hook, gpointer data) {
    const guint id = g_signal_lookup(signal, GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(id, 0, hook, data, nullptr);
}

} // namespace

void qzSetAccessibleName(qzHandle w, const char* name) {
    if (AtkObject* a = accessibleOf(w); a != nullptr && name != nullptr)
        atk_object_set_name(a, trimmed(name).c_str());
}

void qzSetAccessibleLabel(qzHandle w, qzHandle label) {
    AtkObject* a = accessibleOf(w);
    GtkLabel* native = nativeLabel(label);
    if (a == nullptr || native == nullptr)
        return;
    GtkWidget* target = gtk_accessible_get_widget(GTK_ACCESSIBLE(a));
    AtkObject* l = gtk_widget_get_accessible(GTK_WIDGET(native));
    dropRelation(l, ATK_RELATION_LABEL_FOR, ATK_RELATION_LABELLED_BY);
    // GTK relates a label to its mnemonic widget by itself: make that the widget it names.
    pointLabel(native, target);
    relate(a, ATK_RELATION_LABELLED_BY, l, ATK_RELATION_LABEL_FOR);
    atk_object_set_name(a, labelText(label).c_str());
}

void qzSetAccessibleDescription(qzHandle w, qzHandle label) {
    AtkObject* a = accessibleOf(w);
    GtkLabel* native = nativeLabel(label);
    if (a == nullptr || native == nullptr)
        return;
    AtkObject* l = gtk_widget_get_accessible(GTK_WIDGET(native));
    pointLabel(native, nullptr);
    dropRelation(l, ATK_RELATION_LABEL_FOR, ATK_RELATION_LABELLED_BY);
    relate(a, ATK_RELATION_DESCRIBED_BY, l, ATK_RELATION_DESCRIPTION_FOR);
    atk_object_set_description(a, labelText(label).c_str());
}

void qzClearAccessibleLabel(qzHandle label) {
    if (GtkLabel* native = nativeLabel(label)) {
        pointLabel(native, nullptr);
        dropRelation(gtk_widget_get_accessible(GTK_WIDGET(native)), ATK_RELATION_LABEL_FOR,
                     ATK_RELATION_LABELLED_BY);
    }
}

void qzMarkPushButton(wxWindow* button) {
    if (GtkWidget* native = button != nullptr ? button->GetHandle() : nullptr)
        atk_object_set_role(gtk_widget_get_accessible(native), ATK_ROLE_PUSH_BUTTON);
}

void qzInitAccessibility() {
    if (comboStates != nullptr)
        return;
    auto* type = static_cast<AtkObjectClass*>(g_type_class_ref(GTK_TYPE_COMBO_BOX_ACCESSIBLE));
    comboStates = type->ref_state_set;
    type->ref_state_set = comboStatesWithFocus;
    hookWidgetSignal("focus-in-event", reportComboFocus, GINT_TO_POINTER(TRUE));
    hookWidgetSignal("focus-out-event", reportComboFocus, GINT_TO_POINTER(FALSE));
    hookWidgetSignal("map", nameMessageBox, nullptr);
}

#else

void qzSetAccessibleName(qzHandle, const char*) {}
void qzSetAccessibleLabel(qzHandle, qzHandle) {}
void qzSetAccessibleDescription(qzHandle, qzHandle) {}
void qzClearAccessibleLabel(qzHandle) {}
void qzMarkPushButton(wxWindow*) {}
void qzInitAccessibility() {}

#endif
