// voralic's help texts.
#pragma once

#include <string>

// The overview: commands, options and exit codes.
const char* main_help();

// The help of one command; empty for an unknown command.
std::string command_help(const std::string& command);

bool is_command(const std::string& command);
