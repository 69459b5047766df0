// The login name of the effective user, in place of GetUserName.
#pragma once

#include <string>

// "unknown" when the user has no name.
std::string platform_user_name();
