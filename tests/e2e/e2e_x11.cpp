/*
 * Sends a WM_DELETE_WINDOW client message over a short-lived X connection, leaving the program to
 * close its own window.
 */
#include "tests/e2e/e2e_x11.h"

#include <X11/Xlib.h>

bool e2eAskToClose(const std::string& windowId) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(windowId);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e) != 0;
    // Closing also flushes the event, which XSendEvent may only have queued.
    XCloseDisplay(d);
    return sent;
}
