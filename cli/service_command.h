// voralic service status|log|install|uninstall|start|stop, and voralic install DIR and upgrade from
// an installer's payload.
#pragma once

#include "cli/commands.h"

#include <string>

// Whether the word is one of the service command's.
bool is_service_command(const std::string& name);

void run_service(const CliOptions& options, CommandOutcome& out);

// --payload SETUP, --copy-license, --reregister and --restart at argv[i]: false when the
// argument is none of them; else true, with `error` set for a missing SETUP.
bool take_installer_option(const std::vector<std::string>& argv, size_t& i, CliOptions& o,
                           std::string* error);

// Whether the command works on an installer's payload: contents, extract, install, upgrade.
bool is_installer_command(const std::string& command);

// What is wrong with the installer's options for the command, or "".
std::string installer_options_error(const CliOptions& o);

void run_install(const CliOptions& options, CommandOutcome& out);
