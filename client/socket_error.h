// What a socket reports about itself.
#pragma once

// The socket's pending error (SO_ERROR), 0 for none; errno when it cannot be read.
int pending_socket_error(int fd);
