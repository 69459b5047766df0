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

// The version reply is received with this capacity.
constexpr size_t kVersionReplyRoom = 4096;

// The result of a version request from its reply of n bytes (n < 0: none came), as
// query_server_version gives it.
float version_from_reply(const unsigned char* reply, long n, char* text, size_t size);
