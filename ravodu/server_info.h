// `RAVODU.EXE info`: the server information file that goes with a license request.
#pragma once

#include <string>

// Four head lines that the request page replaces with the contact, then the host name, the host
// id (the machine id), the IPv4 addresses, the system and the date.
std::string server_info_text();

// Writes VORA_SERVER_INFO into `dir`. False, with `error` set, when it cannot.
bool write_server_info(const std::string& dir, std::string* error);
