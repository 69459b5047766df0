/*
 * Asks GDK whether the default display has a seat to answer dialogs with, and writes the text of
 * unshowable boxes to stderr, flushed at once.
 */
#include "qzapi_wx/src/input_seat.h"

#ifdef __WXGTK__
#include <gdk/gdk.h>
#endif

#include <cstdio>

bool qzCanRunModal() {
#ifdef __WXGTK__
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && gdk_display_get_default_seat(display) != nullptr;
#else
    return true;
#endif
}

void qzReportUnshownBox(const char* title, const char* text) {
    std::fprintf(stderr, "%s: %s\n", title != nullptr ? title : "", text != nullptr ? text : "");
    std::fflush(stderr);
}
