// A loopback datagram socket connected to itself: a byte sent on it makes it readable, which is
// how another thread (a control handler, a producer) wakes a thread waiting in platform_poll.
#pragma once

// The socket, or -1 (the socket layer cannot start, or loopback is refused).
int platform_wake_socket();
void platform_wake(int fd);
// Takes every waiting byte, so that the socket waits again.
void platform_drain_wake(int fd);
