// Joining and splitting paths with this platform's separator.
#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
inline constexpr char platform_separator = '\\';
#else
inline constexpr char platform_separator = '/';
#endif

// directory and name with one separator between them, none doubled; an empty directory gives
// name as it is.
std::string platform_join_path(std::string_view directory, std::string_view name);

// The directory part of path, up to and including its last separator; "" when it has none.
std::string platform_directory_of(std::string_view path);
