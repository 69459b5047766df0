// The login name of the effective user, in place of GetUserName.
#pragma once

#include <string>

// "unknown" when the user has no name.
std::string platform_user_name();

// The login name of the account a record names by its id, the uid ("1000") on POSIX, the SID
// ("S-1-5-21-...") on Windows; empty when the id is not one or the account has no name here.
std::string platform_account_name(const std::string& id);
