// A loopback port for a test's own server.
#pragma once

// A port the system had free on 127.0.0.1 a moment ago, below the range it gives outgoing
// connections.
int FreeLoopbackPort();
