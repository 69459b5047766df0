/*
 * Joins and splits path strings by looking at their characters alone; the file system isn't
 * consulted.
 */
#include "platform/path.h"

namespace {

// Windows takes either slash; elsewhere a backslash is part of a name.
bool is_separator(char c) {
    return c == platform_separator || c == '/';
}

} // namespace

std::string platform_join_path(std::string_view directory, std::string_view name) {
    if (directory.empty())
        return std::string(name);
    std::string path(directory);
    if (!is_separator(path.back()))
        path += platform_separator;
    // One leading separator of name goes, whether or not one was added above: "/a" and "/b" give
    // "/a/b".
    if (!name.empty() && is_separator(name.front()))
        name.remove_prefix(1);
    path += name;
    return path;
}

std::string platform_directory_of(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1]))
            return std::string(path.substr(0, i));
    return {};
}
