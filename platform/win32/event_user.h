// The account an event is written as and read back as.
#pragma once

#include <string>
#include <vector>

// The SID of this process's user, as bytes; empty when the token does not say.
std::vector<unsigned char> process_user_sid();

// A SID in its text form ("S-1-5-21-..."); empty when it is not one.
std::string sid_text(const void* sid);
