// Helpers shared by the request files.
#pragma once

#include "client/connection.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Sends one framed request; closes the connection when that fails.
bool send_request(Connection* conn, const unsigned char* payload, size_t length);
bool send_code_request(Connection* conn, uint16_t code);

// Copies at most size - 1 characters and terminates; nothing when size is 0.
void copy_text(char* text, size_t size, std::string_view value);
