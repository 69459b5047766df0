/*
 * Adds one pair of quotes around a service's binary path and strips it again, leaving the text
 * inside untouched.
 */
#include "service/win32_service_path.h"

namespace {

bool is_quoted(const std::string& s) {
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    return s.size() >= 2 && s.front() == '"' && s.back() == '"';
}

} // namespace

std::string win32_quoted_command(const std::string& path) {
    return is_quoted(path) ? path : '"' + path + '"';
}

std::string win32_unquoted_command(const std::string& command) {
    return is_quoted(command) ? command.substr(1, command.size() - 2) : command;
}
