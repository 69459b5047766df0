// Our strings are UTF-8; the wide Win32 functions take and give UTF-16.
#pragma once

#include <string>
#include <string_view>

std::wstring platform_wide(std::string_view utf8);
std::string platform_utf8(std::wstring_view wide);
