/*
 * Widens matching message boxes when they are shown, through a GTK emission hook that lasts as
 * long as the qzBoxTitleWidth object. The hook reads the title from that object by address.
 * Without GTK there is no hook and the least width is 0.
 */
#include "qzapi_wx/src/box_width.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <utility>

namespace {

#ifdef __WXGTK__
// The title bar's room beside its title: a close button and the margins on both sides, each
// about twice the font's line height.
constexpr int kTitleBarRoomLines = 6;

guint showSignal() {
    return g_signal_lookup("show", GTK_TYPE_WIDGET);
}

// Runs for the show signal of every widget, so it passes over other widgets and titles; returning
// FALSE would remove the hook.
gboolean widenBox(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
    if (count == 0)
        return TRUE;
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    const auto& title = *static_cast<const std::string*>(data);
    if (!GTK_IS_MESSAGE_DIALOG(widget))
        return TRUE;
    const char* shown = gtk_window_get_title(GTK_WINDOW(widget));
    if (shown == nullptr || title != shown)
        return TRUE;
    int width = 0, height = 0;
    gtk_widget_get_size_request(widget, &width, &height);
    const int least = qzBoxTitleWidth::LeastWidth(widget, title);
    // An unset request reads as -1 and so is replaced, while the height request is passed back
    // unchanged.
    if (width < least)
        gtk_widget_set_size_request(widget, least, height);
    return TRUE; // stays until the guard goes
}
#endif

} // namespace

qzBoxTitleWidth::qzBoxTitleWidth(std::string title) : title_(std::move(title)) {
#ifdef __WXGTK__
    hook_ = g_signal_add_emission_hook(showSignal(), 0, widenBox, &title_, nullptr);
#endif
}

qzBoxTitleWidth::~qzBoxTitleWidth() {
#ifdef __WXGTK__
    if (hook_ != 0)
        g_signal_remove_emission_hook(showSignal(), hook_);
#endif
}

int qzBoxTitleWidth::LeastWidth(void* widget, const std::string& title) {
#ifdef __WXGTK__
    PangoLayout* layout =
        gtk_widget_create_pango_layout(static_cast<GtkWidget*>(widget), title.c_str());
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    // A title 200 pixels wide and 20 high needs 200 + 6 * 20 = 320.
    return width + kTitleBarRoomLines * height;
#else
    (void)widget;
    (void)title;
    return 0;
#endif
}
