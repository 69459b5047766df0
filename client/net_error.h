// The client's last network error: a small code kept per calling thread, set by every
// connection operation. Unlike the platform's and the archive's last errors, which stay until
// the next failure, it is read once: net_take_error() returns it and resets it to kNetOk, so a
// caller sees what the operations since its last look left.
#pragma once

enum NetError : int {
    kNetOk = 0,
    kNetErrResolve = 1,      // the host name cannot be resolved
    kNetErrConnect = 2,      // the connection attempt failed
    kNetErrRecv = 7,         // receiving failed, or the rest of a message came too late
    kNetErrSend = 8,         // sending failed
    kNetErrTooLong = 9,      // longer than the buffer, or the rest of the prefix came too late
    kNetErrInterrupted = 10, // a wait was interrupted by a signal
    kNetErrBadConn = 11,     // bad or closed connection, no socket, nothing to wait for
    kNetErrNoMemory = 12,
    kNetErrClosed = 13,   // the peer closed the connection
    kNetErrPending = 14,  // a connection attempt is under way
    kNetErrTimeout = 15,  // a wait timed out
    kNetErrBadPort = 16,  // a port outside 1 to 65535
    kNetErrDeadline = 17, // the exchange's deadline passed before its reply ended
    kNetErrTooMuch = 18,  // the reply passed a cap on its bytes or messages
};

// Four slots told apart by thread id; a fifth and further thread shares the first slot.
void net_set_error(NetError code);

// The calling thread's code, which is reset to kNetOk.
NetError net_take_error();
